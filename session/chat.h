// Sysop page and chat.
#pragma once

void door_chat();
