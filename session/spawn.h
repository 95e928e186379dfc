// Running another program while the caller stays online: the door is
// suspended around the child (screen saved, port closed, console handed
// over) and resumed after it, with the caller's time accounted. Programs are
// found through the PATH; children run without swapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

enum : uint8_t { door_spawn_wait = 0 };

// The three take a mode (only door_spawn_wait), the program's path, an
// argument list (null-terminated; element 0 is the program's name and is not
// part of the command tail) and an environment (null-terminated "NAME=value"
// texts, or null for a copy of the door's). Result: the child's return code
// (exit code low, how it ended high), or -1 with errno set.
int16_t door_spawn(uint8_t mode, const char* program, const char* const* arguments,
                   const char* const* environment);
int16_t door_run_program(uint8_t mode, const char* program, const char* const* arguments,
                         const char* const* environment);
// Runs one command line through the command interpreter: 1 if it ran, 0 if
// it could not be started.
int door_shell(const char* command_line);
// The program the sysop's shell runs: COMSPEC, or the host's shell standing
// in for COMMAND.COM.
const char* door_command_interpreter();

// The pure steps of finding and starting a program.

// Whether a program path names its directory: it begins with '\' or '/', or
// its second character is ':'. Only a path without one is searched for.
bool spawn_has_directory(const char* path);

// The paths a PATH search tries, in order. The elements are separated by ';'
// when the value holds one (a DOS list), by ':' otherwise (the host's). An
// element longer than 66 characters is skipped, and so is one that would not
// fit the 80-character buffer with the name; an empty element is the name
// alone; others get a '/' unless they end with '\' or '/'.
constexpr int spawn_path_element_max = 66;
constexpr int spawn_path_buffer_size = 80;
std::vector<std::string> spawn_path_candidates(const char* path_value, const char* name);

// The DOS command tail: a length byte (not counting the carriage return),
// a blank before each argument from element 1 on, then a carriage return.
// False when the arguments and their blanks take more than 125 characters.
constexpr int spawn_tail_max = 125;
bool spawn_command_tail(const char* const* arguments, uint8_t (&tail)[spawn_tail_max + 3]);

// Whether an environment list fits a DOS environment block: its texts,
// each with its NUL, take at most 32766 bytes.
constexpr int spawn_environment_max = 32766;
bool spawn_environment_fits(const char* const* environment);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_spawn_wait;
using vesk::door_spawn;
using vesk::door_run_program;
using vesk::door_shell;
using vesk::door_command_interpreter;
// End of the public names.
