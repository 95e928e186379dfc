// Fuzz target of the settings DOOR_CONSOLE and DOOR_CONSOLE_SOCKET (where
// the console is), DOOR_CONSOLE_GROUP (who else may attach) and DOOR_SYSLOG
// (the activity log to the system log as well). The first byte picks the
// setting (odd: the value is unset), the rest up to a NUL is the value. What
// the readers take from it, without opening anything, equals a model:
// unset, empty or "auto" the door's own choice, "none" none, anything else
// that name as written; a group is a number of digits only, below the
// largest gid_t, or else the name of a group the system has (a name it
// lacks lets nobody more in); the system log is asked by "on" in any case.
#include <grp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/console/console_settings.h"
#include "platform/dos/log_file.h"

using namespace vesk;

namespace {

void place(const char* text)
{
    const ConsoleSetting got = console_place_setting(text);
    const std::string value = text ? text : "";
    ConsolePlace expected = ConsolePlace::named;
    if (value.empty() || value == "auto") expected = ConsolePlace::automatic;
    if (value == "none") expected = ConsolePlace::none;
    if (got.place != expected) fuzz_fail("the place of \"" + value + "\"");
    if (got.name != (expected == ConsolePlace::named ? value : "")) fuzz_fail("the name of \"" + value + "\"");
}

void group_named(const char* text)
{
    const ConsoleGroupSetting got = console_group_setting(text);
    const std::string value = text ? text : "";
    ConsoleGroupSetting expected;
    if (!value.empty()) {
        const bool digits = value.find_first_not_of("0123456789") == std::string::npos;
        // Past leading zeros, at most ten digits can be below 2^32 - 1.
        const std::string number = value.substr(std::min(value.find_first_not_of('0'), value.size()));
        const unsigned long long n = digits && number.size() <= 10 ? std::stoull("0" + number) : ~0ull;
        if (digits && n < 0xFFFFFFFFull) {
            expected.set = true;
            expected.group = gid_t(n);
        } else if (const struct group* entry = getgrnam(value.c_str())) {
            expected.set = true;
            expected.group = entry->gr_gid;
        } else {
            expected.usable = false;
        }
    }
    if (got.usable != expected.usable || got.set != expected.set || got.group != expected.group)
        fuzz_fail("the group of \"" + value + "\"");
}

void system_log(const char* text)
{
    const std::string value = text ? text : "";
    const bool expected = value.size() == 2 && (value[0] | 0x20) == 'o' && (value[1] | 0x20) == 'n';
    if (system_log_setting(text) != expected) fuzz_fail("DOOR_SYSLOG=\"" + value + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* text = data[0] & 1 ? nullptr : value.c_str();  // cut at a NUL
    switch ((data[0] >> 1) % 3) {
    case 0: place(text); break;
    case 1: group_named(text); break;
    default: system_log(text); break;
    }
    return 0;
}
