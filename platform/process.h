// The run time's process services: ending the program, end-of-program
// handlers, messages on standard output, the environment.
#pragma once

// Ends the program with the status; the end-of-program handlers run.
[[noreturn]] void host_exit(int status);
// Tests may replace the end of the program (for example with a throw).
using HostExitHandler = void (*)(int status);
void host_set_exit_handler(HostExitHandler handler);

// Registers an end-of-program handler (std::atexit order: last in, first run).
void host_atexit(void (*handler)());

// Writes a text to standard output, and to standard error as well when
// standard output is the caller's line.
void host_print(const char* text);
void host_set_stdout_is_line(bool yes);

// The environment variable's value, or null when it is not set.
const char* host_getenv(const char* name);
