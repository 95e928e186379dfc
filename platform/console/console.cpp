// The sysop's console: the terminal named by DOOR_CONSOLE shows the local
// screen array through the presenter and sends the local keys.
#include "platform/console/console.h"

#include "platform/console/console_settings.h"

#include "platform/host/idle.h"
#include "platform/console/keyboard.h"
#include "platform/console/presenter.h"
#include "platform/host/process.h"
#include "platform/pc/video.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

// The console's terminal; -1 without a console.
int console_fd = -1;

// A console the sysop named that cannot be used: the door runs without one,
// and says so on standard error.
void refuse(const char* setting, const char* why)
{
    std::fprintf(stderr, "Cannot use DOOR_CONSOLE=%.200s: %s; the door runs without a console\n",
                 setting, why);
}

// The keys that woke an idle wait go into the key queue at once, so that a
// waiting loop that does not read keys (a nested kernel run) does not wake
// again and again on the same bytes.
void take_keys()
{
    const int fd = console_input_fd();
    if (fd >= 0 && idle_look(fd) != 0) keyboard_poll();
}

const IdleConsole idle_hooks = {console_present, take_keys, keyboard_sequence_open};
const HostMessageConsole message_hooks = {console_active, console_before_message};

}  // namespace

bool console_open(bool local_session)
{
    if (console_fd >= 0) return true;
    const char* setting = std::getenv("DOOR_CONSOLE");
    const ConsoleSetting place = console_place_setting(setting);
    std::string path = place.name;
    const bool named = place.place == ConsolePlace::named;  // a device the sysop named, which should work
    if (place.place == ConsolePlace::none) return false;
    if (place.place == ConsolePlace::automatic) {
        // The terminal of a remote session may be the caller's own.
        if (!local_session || !isatty(0)) return false;
        const char* name = ttyname(0);
        if (!name) return false;
        path = name;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (named && errno == ENOENT && path.find('/') == std::string::npos)
            refuse(setting, "not auto, none or a terminal device");
        else if (named)
            refuse(setting, std::strerror(errno));
        return false;
    }
    if (!presenter_open(fd)) {
        close(fd);
        if (named) refuse(setting, "not a terminal");
        return false;
    }
    console_fd = fd;
    static bool exit_registered = false;
    if (!exit_registered) {
        std::atexit(console_close);
        exit_registered = true;
    }
    idle_add_source(fd);
    idle_set_console(&idle_hooks);
    host_set_message_console(&message_hooks);
    video_add_bell(console_bell);
    return true;
}

void console_close()
{
    if (console_fd < 0) return;
    // What the door left on the screen last is what the terminal keeps.
    console_present();
    idle_remove_source(console_fd);
    idle_set_console(nullptr);
    host_set_message_console(nullptr);
    video_remove_bell(console_bell);
    presenter_close();
    close(console_fd);
    console_fd = -1;
}

bool console_active() { return console_fd >= 0; }

int console_input_fd() { return console_fd >= 0 && !presenter_suspended() ? console_fd : -1; }

int console_terminal_fd() { return console_fd; }

void console_present()
{
    if (console_fd < 0) return;
    ScreenImage image{video_memory(), 0, 0, video_cursor_shown()};
    bios_get_cursor(&image.cursor_row, &image.cursor_column);
    presenter_draw(image);
}

void console_bell()
{
    if (console_fd >= 0) presenter_bell();
}

void console_suspend()
{
    if (console_fd < 0 || presenter_suspended()) return;
    presenter_suspend();
    idle_remove_source(console_fd);
}

void console_resume()
{
    if (console_fd < 0 || !presenter_suspended()) return;
    idle_add_source(console_fd);
    presenter_resume();
}

void console_before_message()
{
    if (console_fd < 0 || presenter_suspended()) return;
    struct stat ours {};
    if (fstat(console_fd, &ours) != 0) return;
    for (int fd : {1, 2}) {
        struct stat other {};
        if (isatty(fd) && fstat(fd, &other) == 0 && other.st_rdev == ours.st_rdev) {
            console_suspend();
            return;
        }
    }
}

}  // namespace vesk
