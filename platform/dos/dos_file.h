// DOS files on Linux: streams opened with a DOS sharing mode, text-mode
// translation, region locks, find-first, file dates, existence, free space.
//
// Text mode (a mode without "b"): reading turns CR LF into LF and stops at
// Ctrl-Z; writing turns LF into CR LF. Region locks are open file description
// locks taken without waiting: they conflict between two opens in one
// process as DOS locks do, and a refused lock is reported at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// Why an open failed. access_denied is a share conflict: another open's
// sharing mode refuses this one, and waiting may clear it. Permission,
// a directory, a full disk and the like are other: waiting does not help.
enum class DosError { none, not_found, access_denied, other };

// DOS sharing modes.
enum : int {
    dos_deny_none = 0x40,
    dos_deny_write = 0x20,
};

struct DosStream;

// Opens like fopen ("r", "w", "a", "r+", "w+", "a+", with "b" for binary,
// text otherwise) with a sharing mode. On failure returns null and says why.
// A deny-write open is refused (access_denied) while another open has the
// file for writing, and an open for writing while another holds it
// deny-write; "w" empties the file only once the open is granted. "x" with
// "w" creates only a file that does not exist yet (other when it does).
DosStream* dos_fopen(const char* dos_path, const char* mode, int share = dos_deny_none,
                     DosError* error = nullptr);
// The same for a host path taken as it stands (no drive mapping, no case
// matching), sharing deny-none: a file the sysop named on the command line.
DosStream* dos_fopen_host(const char* host_path, const char* mode, DosError* error = nullptr);
// Opens for update in binary ("r+b") with the sharing mode, creating the
// file when it is missing: the name is looked for by case once, and the
// file is made under the name found (a directory's case as it is on disk,
// the file's name as given). A file made by another open meanwhile is
// opened, never emptied.
DosStream* dos_fopen_or_create(const char* dos_path, int share, DosError* error = nullptr);
int dos_fclose(DosStream* stream);
// True when the stream is a plain file (not a device, FIFO or socket).
bool dos_is_plain_file(const DosStream* stream);

// As fread and fwrite: the count of whole items moved.
size_t dos_fread(void* buffer, size_t size, size_t count, DosStream* stream);
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosStream* stream);
// Reads a line as fgets: stops after a line feed or n - 1 characters; null at
// the end of the file with nothing read.
char* dos_fgets(char* buffer, int n, DosStream* stream);
int dos_fgetc(DosStream* stream);  // -1 at the end
int dos_fputs(const char* text, DosStream* stream);  // >= 0, or -1
int dos_fprintf(DosStream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));  // characters written, or -1
int dos_fflush(DosStream* stream);  // 0, or -1 when the bytes could not be written

int dos_fseek(DosStream* stream, int32_t offset, int whence);  // SEEK_SET, SEEK_CUR, SEEK_END
int32_t dos_ftell(DosStream* stream);  // the position, or -1
// Length of the file; the position is left where it was. -1 on failure.
int32_t dos_file_length(DosStream* stream);
// Whether the last read stopped at the end of the file, rather than at an
// error or with all it asked for; a seek, write or lock since forgets it.
bool dos_read_at_end(const DosStream* stream);
// The length the file had when the stream was opened, known without asking
// again: for a reader that has done nothing with the stream since. -1 for
// no stream.
int32_t dos_length_at_open(const DosStream* stream);
// The host path the stream was opened by, made absolute against the working
// directory as it is now; false for no stream or when that cannot be read.
bool dos_stream_absolute_path(const DosStream* stream, std::string& host);
bool dos_truncate(DosStream* stream, int32_t length);

// Region lock and unlock of [offset, offset + length) of the stream's file.
// A stream that may write takes an exclusive lock; a read-only stream can
// only take a shared one, which still conflicts with any exclusive lock.
// A region of length 0 is empty: locking it succeeds and holds nothing.
bool dos_lock(DosStream* stream, uint32_t offset, uint32_t length);
bool dos_unlock(DosStream* stream, uint32_t offset, uint32_t length);

// DOS date and time words: date = (year - 1980) << 9 | month << 5 | day,
// time = hour << 11 | minute << 5 | second / 2.
struct DosDateTime {
    uint16_t date;
    uint16_t time;
};
bool dos_get_file_time(DosStream* stream, DosDateTime* when);
bool dos_set_file_time(DosStream* stream, DosDateTime when);
bool dos_set_path_time(const char* dos_path, DosDateTime when);

// Find-first: the entry at the path (no wildcards needed here), with its DOS
// date and time from the modification time in local time.
struct DosFindResult {
    char name[13];
    uint8_t attrib;
    DosDateTime when;
    uint32_t size;
};
bool dos_find_first(const char* dos_path, uint8_t attrib, DosFindResult* result);
// Find-first of several names in one directory, which is listed once: for
// each name (null entries are skipped) found[i] tells whether a file (not a
// directory) of that name is there, the exact name before one that differs
// only in case; results[i] then holds its entry, with the name as stored.
void dos_find_names(const char* dos_dir, const char* const* names, int count, DosFindResult* results,
                    bool* found);

// The DOS existence test: true when a file (not a directory) is at the path.
bool dos_file_exists(const char* dos_path);
// The same for a host path taken as it stands.
bool dos_file_exists_host(const char* host_path);
bool dos_remove(const char* dos_path);
bool dos_rename(const char* from, const char* to);
// True when both paths name one existing file (the same inode).
bool dos_same_file(const char* a, const char* b);
// Free bytes on the drive of the path (statvfs).
uint64_t dos_free_space(const char* dos_path);

}  // namespace vesk
