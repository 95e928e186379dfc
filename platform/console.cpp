// The sysop's console.
#include "platform/console.h"

// Stands for having no console: opening fails, the descriptor is -1, the rest does nothing.
bool console_open(bool) { return false; }
void console_close() {}
bool console_active() { return false; }
int console_input_fd() { return -1; }
void console_present() {}
void console_bell() {}
void console_suspend() {}
void console_resume() {}
