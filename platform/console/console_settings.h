// The console's settings as values. DOOR_CONSOLE and DOOR_CONSOLE_SOCKET
// say where the console is: unset, empty or "auto" the door's own choice,
// "none" none, anything else a name as written (the terminal device; the
// socket's path, which the socket's open takes from the working directory
// unless it starts with "/").
// DOOR_CONSOLE_GROUP names the group whose users may attach besides the
// door's own: a number (digits only) or a group's name.
#pragma once

#include <string>
#include <sys/types.h>

namespace vesk {

enum class ConsolePlace { automatic, none, named };

struct ConsoleSetting {
    ConsolePlace place = ConsolePlace::automatic;
    std::string name;  // the device or the socket's path, when named
};

// DOOR_CONSOLE's or DOOR_CONSOLE_SOCKET's value (null when unset).
ConsoleSetting console_place_setting(const char* text);

struct ConsoleGroupSetting {
    bool usable = true;  // false: a group that is not there, which lets nobody more in
    bool set = false;    // a group was named
    gid_t group = 0;
};
// DOOR_CONSOLE_GROUP's value (null when unset). A number gid_t cannot hold
// is no group (it must not wrap onto one); the largest is chown's
// "unchanged" and no group either. Any other text is a group's name.
ConsoleGroupSetting console_group_setting(const char* text);

}  // namespace vesk
