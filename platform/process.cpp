// The run time's process services: ending the program through an
// exchangeable handler, end-of-program handlers, messages, the environment.
#include "platform/process.h"

#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace {
HostExitHandler exit_handler = nullptr;
bool stdout_is_line = false;
}  // namespace

void host_exit(int status)
{
    if (exit_handler) exit_handler(status);
    std::exit(status);
}

void host_set_exit_handler(HostExitHandler handler) { exit_handler = handler; }

void host_atexit(void (*handler)()) { std::atexit(handler); }

void host_print(const char* text)
{
    if (!text) return;
    console_before_message();
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (stdout_is_line) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void host_set_stdout_is_line(bool yes) { stdout_is_line = yes; }

const char* host_getenv(const char* name) { return name ? std::getenv(name) : nullptr; }
