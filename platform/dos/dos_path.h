// DOS paths on Linux. Both "\" and "/" separate; each component is matched
// without regard to case when no entry of that exact name exists; a new file
// gets the name as given. The current drive is C:, which is "/" unless
// DOOR_DRIVE_C names another directory; another letter X maps through
// DOOR_DRIVE_X and is "not found" without it.
#pragma once

#include <string>

struct stat;

namespace vesk {

// The host path for a DOS path, resolved against the working directory.
// Returns false (and leaves host empty) when the drive is not mapped.
bool dos_host_path(const char* dos_path, std::string& host);
// The same in two steps, for an open that tries the name as written first
// and looks for it without regard to case only when it is missing: the
// path as written (no look at the disk), and the path found by case.
bool dos_host_path_as_written(const char* dos_path, std::string& host);
bool dos_host_path_by_case(const char* dos_path, std::string& host);
// dos_host_path together with what stat says of the path found: 1 when it
// exists (st filled), 0 when it does not, -1 when the drive is not mapped.
int dos_host_path_lookup(const char* dos_path, std::string& host, struct stat* st);

// Current drive as DOS numbers it (0 = A:, 2 = C:) and the current
// directory as DOS reports it: "C:\" and the working directory with "\".
int dos_current_drive();
std::string dos_current_directory();

// Changes the current directory (and drive, when the path starts with "X:").
bool dos_change_directory(const char* dos_path);

// The host path of a DOS path made absolute against the working directory,
// so that it names the same file after the working directory changes.
bool dos_absolute_host_path(const char* dos_path, std::string& host);
// A host path made absolute against the working directory in place; false
// when the working directory cannot be read.
bool dos_make_absolute(std::string& host);

// Where the door stands (the current drive and the host working directory,
// whatever its length and whether or not a drive holds it), to come back to
// after dos_change_directory. dos_return_to leaves errno set when it fails.
struct DosDirectoryMark {
    int drive = 2;
    std::string host;
};
bool dos_mark_directory(DosDirectoryMark& mark);
bool dos_return_to(const DosDirectoryMark& mark);

}  // namespace vesk
