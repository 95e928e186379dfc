// The console's settings read into values, before anything is opened.
#include "platform/console/console_settings.h"

#include <cstring>
#include <grp.h>

namespace vesk {

ConsoleSetting console_place_setting(const char* text)
{
    ConsoleSetting setting;
    if (!text || !*text || std::strcmp(text, "auto") == 0) return setting;
    if (std::strcmp(text, "none") == 0) {
        setting.place = ConsolePlace::none;
        return setting;
    }
    setting.place = ConsolePlace::named;
    setting.name = text;
    return setting;
}

namespace {

// The number the digits write when gid_t holds it and it is not the
// largest; false for any other text.
bool group_number(const char* text, gid_t& group)
{
    constexpr gid_t none = static_cast<gid_t>(-1);
    gid_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        const gid_t digit = static_cast<gid_t>(*p - '0');
        if (value > (none - digit) / 10) return false;  // value * 10 + digit would reach none
        value = value * 10 + digit;
    }
    if (value == none) return false;
    group = value;
    return true;
}

}  // namespace

ConsoleGroupSetting console_group_setting(const char* text)
{
    ConsoleGroupSetting setting;
    if (!text || !*text) return setting;
    setting.set = true;
    if (group_number(text, setting.group)) return setting;
    const group* entry = getgrnam(text);
    if (!entry) {
        setting.usable = false;
        setting.set = false;
        return setting;
    }
    setting.group = entry->gr_gid;
    return setting;
}

}  // namespace vesk
