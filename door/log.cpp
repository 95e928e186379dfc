// The activity log's hook points and its fourteen built-in message texts.
// This program installs no log writer: both hooks stay null and every call
// site skips them.
#include "door/log.h"

void (*door_log_write)(uint16_t message) = nullptr;
void (*door_log_close)(uint16_t errorlevel) = nullptr;
void (*door_log_text)(const char* text) = nullptr;

const char* const door_builtin_log_messages[14] = {
    "Carrier lost, exiting door",
    "System operator terminating call, exiting door",
    "User's time limit expired, exiting door",
    "User keyboard inactivity time limit exceeded, exiting door",
    "System operator returning user to BBS, exiting door",
    "Exiting door with errorlevel %d",
    "Invoking operating system shell",
    "Returning from operating system shell",
    "User paging system operator",
    "Entering sysop chat mode",
    "Terminating sysop chat mode",
    "%s entering door",
    "Reason for chat: %s",
    "Exiting door",
};
