// Sysop page and chat mode.
#include "session/chat.h"

// Chat mode is not built yet; the chat key reaches here and returns at once.
void door_chat() {}
