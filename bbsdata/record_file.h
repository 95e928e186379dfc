// Shared record files of the host BBS: the accessor RecordFile, the shared
// open that creates a missing file, record transfers under region locks with
// a bounded wait, path building from the library's two directories, the
// error hook, the library's start-up and end-of-program handler, and the
// table of every accessor.
//
// Whole read-modify-write sequences (raising a counter, inserting into an
// index) are guarded against other nodes by BbsSequenceLock: a lock on one
// guard byte far beyond any record, taken through an open of its own. A
// record transfer locks exactly its own bytes, so the two never overlap and
// a sequence's own transfers never conflict with its guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/host/record_field.h"

namespace vesk {

// Texts of at most 80 characters plus the terminator.
inline constexpr size_t bbs_path_size = 81;

// The node's directory and the BBS's main directory (DOS paths ending in
// a backslash), which bbs_startup and the door's own set-up fill.
extern char bbs_node_dir[bbs_path_size];
extern char bbs_main_dir[bbs_path_size];
// 1 when file sharing is installed; region locks are taken only then. The
// host always has it, so it starts at 1 and locks hold without a set-up call.
extern uint16_t bbs_share_active;
// Whole records of MWORK\MCONF.DAT and MWORK\FAREA.DAT, counted at start-up.
extern int16_t bbs_conference_count;
extern int16_t bbs_file_area_count;

// Called when a data file can neither be opened nor created.
using BbsErrorHook = void (*)(const char* format, ...);
extern BbsErrorHook bbs_error_hook;
// Prints the message on standard output and ends the program with status 1.
[[noreturn]] void bbs_default_error(const char* format, ...);

// Bounds of the retries.
inline constexpr int bbs_open_attempts = 60;
inline constexpr int bbs_lock_attempts = 60;
inline constexpr uint32_t bbs_retry_ms = 1000;
// A record read or write makes this many passes (the first without a
// reopen) before it reports that the record could not be transferred.
inline constexpr int bbs_record_passes = 3;

// Which of the library's directories a file lives in.
enum class BbsDir { node, main };

// How an update of a record ended.
enum class RecordUpdate { done, not_read, not_written };

// The accessor of one data file: its stream and its one-record buffer.
class RecordFile {
public:
    RecordFile(int32_t record_size, BbsDir dir, const char* name);
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    uint16_t open_flag = 0;          // 1 while stream is an open stream
    DosStream* stream = nullptr;
    char path[bbs_path_size] = {};   // path as last opened, upper-cased
    std::vector<uint8_t> record;     // record_size bytes

    // Opens the file at the full path for update, creating it when missing;
    // when neither works (or the path is longer than 80 characters) calls
    // bbs_error_hook with "Unable to open: %s" and stays closed.
    void open(const char* full_path);
    // Opens the instance's own name in its directory.
    void open_by_name();
    // Opens a given name (as "NWORK\X.DAT") in the instance's directory.
    void open_named(const char* name);
    // Record n (from 1) into the buffer / the buffer as record n. False when
    // the record could not be transferred within the passes; a failed read
    // leaves the buffer as it was.
    bool read(int32_t n);
    bool write(int32_t n);
    // Reads record n into the buffer, lets change alter it and writes it
    // back, under one hold of the record's lock, so that no other node's
    // write falls between. The buffer is left as it was when no record came.
    RecordUpdate update(int32_t n, const std::function<void(std::vector<uint8_t>& record)>& change);
    void close();
    // Whole records in the file; 0 when closed. The position is kept.
    int32_t count();
    // Whole records the file held when it was opened, known without asking
    // again: for a caller that has moved none since. 0 when closed.
    int32_t count_at_open() const;

    int32_t record_size() const { return record_size_; }
    BbsDir directory() const { return dir_; }
    const char* name() const { return name_; }
    // The path the file was opened by: path, or a host path as written.
    const char* opened_path() const { return opened_path_; }
    void clear_record();

private:
    bool transfer(int32_t n, bool writing);
    // Opens the file again for the next pass of a transfer; false when it
    // is closed.
    bool ready_for_pass(int pass);
    char opened_path_[bbs_path_size] = {};  // path as given to open
    int32_t record_size_;
    BbsDir dir_;
    const char* name_;
    std::vector<uint8_t> scratch_;
};

// Every accessor, in the order of construction.
extern RecordFile bbs_sysdat1;
extern RecordFile bbs_sysdat2;
extern RecordFile bbs_node;
extern RecordFile bbs_users;
extern RecordFile bbs_users_idx;
extern RecordFile bbs_alias_idx;
extern RecordFile bbs_users_spm;
extern RecordFile bbs_users_spf;
extern RecordFile bbs_mconf;
extern RecordFile bbs_network;
extern RecordFile bbs_msg_hdr;
extern RecordFile bbs_farea;
extern RecordFile bbs_doors_tmp;
extern RecordFile bbs_whoson;
extern RecordFile bbs_nwork_file;

// Sharing support counts as installed on this host.
bool bbs_detect_share();
// directory, a backslash unless it ends in one, then the name. Returns null
// (out holding the cut text) when the result does not fit in out_size.
char* bbs_join_path(char* out, size_t out_size, const char* dir, const char* name);
// The directory text of a BbsDir.
const char* bbs_dir_text(BbsDir dir);
bool bbs_file_exists(const char* path);  // whether the DOS path names a file
// Opens with the mode and sharing mode: up to 60 attempts a second apart
// while another open's sharing mode refuses it; stops at once on success or
// on any other failure (not found, permission, a directory), which waiting
// does not clear. Null on failure; *error says why.
DosStream* bbs_open_shared(const char* path, const char* mode, int share,
                           DosError* error = nullptr);
// Opens a data file for reading and writing, deny-none, creating it only
// while it is missing (an existing file, even one another node created a
// moment ago, is never emptied). Null on failure, with errno the reason.
DosStream* bbs_open_or_create(const char* path);
// count items of size bytes at the stream's position, under a region lock
// of exactly those bytes when sharing is active and the length is not 0.
// 0 when the lock was refused 60 times.
size_t bbs_locked_read(void* buffer, size_t size, size_t count, DosStream* stream);
size_t bbs_locked_write(const void* buffer, size_t size, size_t count, DosStream* stream);
// Clears bits first_bit to length_bytes * 8 - 1 (bit k: bit k % 8 of byte k / 8).
void bbs_clear_bits(uint8_t* bits, int first_bit, int length_bytes);

// Reads SYSDAT1.DAT, counts the conferences and file areas, opens the user
// files and registers bbs_at_exit; a file that can neither be opened nor
// created goes to bbs_error_hook. Locks need no call: sharing counts as
// installed from the start.
void bbs_startup();
// Closes every open accessor; installed as an end-of-program handler.
void bbs_at_exit();
// Further closers run by bbs_at_exit (up to 8), for streams kept elsewhere.
void bbs_add_exit_closer(void (*closer)());

// Guards a whole read-modify-write of the accessor's file against other
// nodes (and other opens of this process). The accessor must be open. Waits
// for the guard through the clock in short steps for at most 60 seconds;
// held() tells whether it was granted. Without sharing it is not taken and
// held() is true.
class BbsSequenceLock {
public:
    explicit BbsSequenceLock(RecordFile& file);
    ~BbsSequenceLock();
    BbsSequenceLock(const BbsSequenceLock&) = delete;
    BbsSequenceLock& operator=(const BbsSequenceLock&) = delete;
    bool held() const { return held_; }

private:
    DosStream* guard_ = nullptr;
    bool held_ = false;
};
// The guard byte: beyond any record a 32-bit file position can reach.
inline constexpr uint32_t bbs_guard_offset = 0x7FFFFFFEu;

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_path_size;
using vesk::bbs_node_dir;
using vesk::bbs_main_dir;
using vesk::bbs_share_active;
using vesk::bbs_conference_count;
using vesk::bbs_file_area_count;
using vesk::bbs_error_hook;
using vesk::bbs_default_error;
using vesk::bbs_open_attempts;
using vesk::bbs_lock_attempts;
using vesk::bbs_retry_ms;
using vesk::bbs_record_passes;
using vesk::bbs_sysdat1;
using vesk::bbs_sysdat2;
using vesk::bbs_node;
using vesk::bbs_users;
using vesk::bbs_users_idx;
using vesk::bbs_alias_idx;
using vesk::bbs_users_spm;
using vesk::bbs_users_spf;
using vesk::bbs_mconf;
using vesk::bbs_network;
using vesk::bbs_msg_hdr;
using vesk::bbs_farea;
using vesk::bbs_doors_tmp;
using vesk::bbs_whoson;
using vesk::bbs_nwork_file;
using vesk::bbs_detect_share;
using vesk::bbs_join_path;
using vesk::bbs_dir_text;
using vesk::bbs_file_exists;
using vesk::bbs_open_shared;
using vesk::bbs_open_or_create;
using vesk::bbs_locked_read;
using vesk::bbs_locked_write;
using vesk::bbs_clear_bits;
using vesk::bbs_startup;
using vesk::bbs_at_exit;
using vesk::bbs_add_exit_closer;
using vesk::bbs_guard_offset;
// End of the public names.
