// Loads ncursesw with dlopen at the first use and fills the function table.
// The library is the one whose header the door was built with (its major
// version names the shared object), and it stays loaded until exit.
#include "platform/console/console_curses.h"

#include <dlfcn.h>

#include <type_traits>

namespace vesk {

namespace {

#define CONSOLE_CURSES_TEXT(x) #x
#define CONSOLE_CURSES_SONAME(major) "libncursesw.so." CONSOLE_CURSES_TEXT(major)

bool load(CursesLibrary& library)
{
    void* handle = dlopen(CONSOLE_CURSES_SONAME(NCURSES_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool complete = true;
    auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
        if (!slot) complete = false;
    };
#define CONSOLE_CURSES_FIND(name) find(library.name, #name);
    CONSOLE_CURSES_FUNCTIONS(CONSOLE_CURSES_FIND)
#undef CONSOLE_CURSES_FIND
    find(library.standard_screen, "stdscr");
    find(library.current_screen, "curscr");
    find(library.lines, "LINES");
    find(library.columns, "COLS");
    find(library.colours, "COLORS");
    find(library.colour_pairs, "COLOR_PAIRS");
    if (!complete) dlclose(handle);
    return complete;
}

}  // namespace

const CursesLibrary* console_curses()
{
    static CursesLibrary library{};
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

}  // namespace vesk
