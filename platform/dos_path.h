// DOS paths on Linux. Both "\" and "/" separate; each component is matched
// without regard to case when no entry of that exact name exists; a new file
// gets the name as given. The current drive is C:, which is "/" unless
// DOOR_DRIVE_C names another directory; another letter X maps through
// DOOR_DRIVE_X and is "not found" without it.
#pragma once

#include <string>

// The host path for a DOS path, resolved against the working directory.
// Returns false (and leaves host empty) when the drive is not mapped.
bool dos_host_path(const char* dos_path, std::string& host);

// Current drive as DOS numbers it (0 = A:, 2 = C:) and the current
// directory as DOS reports it: "C:\" and the working directory with "\".
int dos_current_drive();
std::string dos_current_directory();

// Changes the current directory (and drive, when the path starts with "X:").
bool dos_change_directory(const char* dos_path);
