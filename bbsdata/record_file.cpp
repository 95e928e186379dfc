// Shared record files: accessors, shared opens, locked transfers, start-up.
#include "bbsdata/record_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/host/fixed_text.h"
#include "platform/host/process.h"

namespace vesk {

char bbs_node_dir[bbs_path_size];
char bbs_main_dir[bbs_path_size];
uint16_t bbs_share_active = 1;
int16_t bbs_conference_count;
int16_t bbs_file_area_count;
BbsErrorHook bbs_error_hook = bbs_default_error;

// One definition unit keeps the order of construction.
RecordFile bbs_sysdat1(4096, BbsDir::main, "SYSDAT1.DAT");
RecordFile bbs_sysdat2(256, BbsDir::node, "SYSDAT2.DAT");
RecordFile bbs_node(4096, BbsDir::node, "NODE.DAT");
RecordFile bbs_users(1024, BbsDir::main, "MWORK\\USERS.DAT");
RecordFile bbs_users_idx(65, BbsDir::main, "MWORK\\USERS.IDX");
RecordFile bbs_alias_idx(65, BbsDir::main, "MWORK\\ALIAS.IDX");
RecordFile bbs_users_spm(13, BbsDir::main, "MWORK\\USERS.SPM");
RecordFile bbs_users_spf(1, BbsDir::main, "MWORK\\USERS.SPF");
RecordFile bbs_mconf(1024, BbsDir::main, "MWORK\\MCONF.DAT");
RecordFile bbs_network(256, BbsDir::main, "MWORK\\NETWORK.DAT");
RecordFile bbs_msg_hdr(1024, BbsDir::main, "MWORK\\M%04d.HDR");
RecordFile bbs_farea(4096, BbsDir::main, "MWORK\\FAREA.DAT");
RecordFile bbs_doors_tmp(42, BbsDir::node, "NWORK\\DOORS.TMP");
RecordFile bbs_whoson(4096, BbsDir::main, "MWORK\\WHOSON.DAT");
RecordFile bbs_nwork_file(256, BbsDir::node, "NWORK\\");

static RecordFile* const all_files[] = {
    &bbs_sysdat1, &bbs_sysdat2, &bbs_node, &bbs_users, &bbs_users_idx,
    &bbs_alias_idx, &bbs_users_spm, &bbs_users_spf, &bbs_mconf, &bbs_network,
    &bbs_msg_hdr, &bbs_farea, &bbs_doors_tmp, &bbs_whoson, &bbs_nwork_file,
};

void bbs_default_error(const char* format, ...)
{
    // The reason of the open that failed, before anything here changes it.
    const int reason = errno;
    std::unique_ptr<char[]> text(new char[1024]);
    va_list args;
    va_start(args, format);
    vsnprintf(text.get(), 1024, format, args);
    va_end(args);
    const std::string line = std::string(text.get()) + "\r\n";
    const std::string detailed = std::string(text.get()) + " (" + std::strerror(reason) + ")\n";
    host_print_detailed(line.c_str(), detailed.c_str());
    text.reset();
    host_exit(1);
}

bool bbs_detect_share()
{
    bbs_share_active = 1;
    return true;
}

char* bbs_join_path(char* out, size_t out_size, const char* dir, const char* name)
{
    // An empty directory is the root of the drive.
    return text_join_path(out, out_size, *dir ? dir : "\\", name) ? out : nullptr;
}

const char* bbs_dir_text(BbsDir dir) { return dir == BbsDir::node ? bbs_node_dir : bbs_main_dir; }

bool bbs_file_exists(const char* path) { return dos_file_exists(path); }

// An open tried up to 60 times a second apart while another open's sharing
// mode refuses it.
template <typename Open>
static DosStream* open_retrying(DosError* error, Open open_once)
{
    DosError why = DosError::other;
    for (int attempt = 1; attempt <= bbs_open_attempts; ++attempt) {
        DosStream* stream = open_once(&why);
        if (stream) {
            if (error) *error = DosError::none;
            return stream;
        }
        if (why != DosError::access_denied) break;
        if (attempt < bbs_open_attempts) clock_delay_ms(bbs_retry_ms);
    }
    if (error) *error = why;
    return nullptr;
}

DosStream* bbs_open_shared(const char* path, const char* mode, int share, DosError* error)
{
    return open_retrying(error, [&](DosError* why) { return dos_fopen(path, mode, share, why); });
}

DosStream* bbs_open_or_create(const char* path)
{
    return open_retrying(nullptr, [&](DosError* why) { return dos_fopen_or_create(path, dos_deny_none, why); });
}

// Takes the region lock of a transfer: 60 attempts a second apart.
static bool lock_region(DosStream* stream, uint32_t offset, uint32_t length)
{
    for (int attempt = 1; attempt <= bbs_lock_attempts; ++attempt) {
        if (dos_lock(stream, offset, length)) return true;
        if (attempt < bbs_lock_attempts) clock_delay_ms(bbs_retry_ms);
    }
    return false;
}

template <typename Transfer>
static size_t locked_transfer(size_t size, size_t count, DosStream* stream, Transfer transfer)
{
    int32_t position = dos_ftell(stream);
    uint32_t length = uint32_t(size * count);
    bool lock = bbs_share_active == 1 && length != 0 && position >= 0;
    if (lock && !lock_region(stream, uint32_t(position), length)) return 0;
    size_t moved = transfer();
    if (lock) dos_unlock(stream, uint32_t(position), length);
    return moved;
}

size_t bbs_locked_read(void* buffer, size_t size, size_t count, DosStream* stream)
{
    return locked_transfer(size, count, stream,
                           [&] { return dos_fread(buffer, size, count, stream); });
}

size_t bbs_locked_write(const void* buffer, size_t size, size_t count, DosStream* stream)
{
    // The bytes reach the file before the lock is given back.
    return locked_transfer(size, count, stream, [&] {
        size_t moved = dos_fwrite(buffer, size, count, stream);
        return dos_fflush(stream) == 0 ? moved : 0;
    });
}

void bbs_clear_bits(uint8_t* bits, int first_bit, int length_bytes)
{
    for (int k = first_bit < 0 ? 0 : first_bit; k < length_bytes * 8; ++k)
        bits[k / 8] &= uint8_t(~(1u << (k % 8)));
}

RecordFile::RecordFile(int32_t record_size, BbsDir dir, const char* name)
    : record(size_t(record_size), 0), record_size_(record_size), dir_(dir), name_(name),
      scratch_(size_t(record_size), 0)
{
}

RecordFile::~RecordFile() { close(); }

void RecordFile::clear_record() { std::memset(record.data(), 0, record.size()); }

void RecordFile::open(const char* full_path)
{
    close();
    size_t length = strlen(full_path);
    text_copy(path, full_path);
    ascii_upper_case(path);
    if (length >= bbs_path_size) {
        // The path field holds 80 characters: refuse rather than open a cut path.
        std::string upper(full_path);
        ascii_upper_case(upper.data());
        errno = ENAMETOOLONG;
        bbs_error_hook("Unable to open: %s", upper.c_str());
        return;
    }
    // The path kept is upper-cased, and so is a DOS path opened (a new file
    // gets the DOS name); a host path is opened as written.
    text_copy(opened_path_, full_path[0] == '/' ? full_path : path);
    stream = bbs_open_or_create(opened_path_);
    if (!stream) {
        bbs_error_hook("Unable to open: %s", path);
        return;
    }
    open_flag = 1;
}

void RecordFile::open_named(const char* file_name)
{
    char full[bbs_path_size * 4];
    if (!bbs_join_path(full, sizeof full, bbs_dir_text(dir_), file_name)) {
        errno = ENAMETOOLONG;
        bbs_error_hook("Unable to open: %s", full);
        close();
        return;
    }
    open(full);
}

void RecordFile::open_by_name() { open_named(name_); }

bool RecordFile::ready_for_pass(int pass)
{
    if (pass > 0 && opened_path_[0]) {
        char again[bbs_path_size];
        text_copy(again, opened_path_);
        open(again);
    }
    return open_flag != 0;
}

// The offset of record n, or -1 for a record that cannot be: none reaches
// the guard byte, so a transfer never waits on a guard.
static int64_t record_offset(int32_t n, int32_t record_size)
{
    if (n < 1) return -1;
    int64_t offset = int64_t(n - 1) * record_size;
    return offset + record_size > int64_t(bbs_guard_offset) ? -1 : offset;
}

bool RecordFile::transfer(int32_t n, bool writing)
{
    const int64_t offset = record_offset(n, record_size_);
    if (offset < 0) return false;
    for (int pass = 0; pass < bbs_record_passes; ++pass) {
        if (!ready_for_pass(pass)) return false;
        if (dos_fseek(stream, int32_t(offset), SEEK_SET) != 0) continue;
        size_t moved;
        if (writing) {
            moved = bbs_locked_write(record.data(), size_t(record_size_), 1, stream);
        } else {
            moved = bbs_locked_read(scratch_.data(), size_t(record_size_), 1, stream);
            if (moved == 1) record = scratch_;
        }
        if (moved == 1) return true;
        // A record past the end of the file is not there to read: opening
        // the file again would not bring it. A read that stopped at the end
        // says so already.
        if (!writing && (dos_read_at_end(stream) || int64_t(dos_file_length(stream)) < offset + record_size_))
            return false;
    }
    return false;
}

RecordUpdate RecordFile::update(int32_t n, const std::function<void(std::vector<uint8_t>&)>& change)
{
    const int64_t offset = record_offset(n, record_size_);
    if (offset < 0) return RecordUpdate::not_read;
    const uint32_t length = uint32_t(record_size_);
    bool read_once = false;
    for (int pass = 0; pass < bbs_record_passes; ++pass) {
        if (!ready_for_pass(pass)) break;
        if (dos_fseek(stream, int32_t(offset), SEEK_SET) != 0) continue;
        const bool lock = bbs_share_active == 1;
        if (lock && !lock_region(stream, uint32_t(offset), length)) continue;
        const bool got = dos_fread(scratch_.data(), length, 1, stream) == 1;
        bool put = false;
        if (got) {
            read_once = true;
            record = scratch_;
            change(record);
            put = dos_fseek(stream, int32_t(offset), SEEK_SET) == 0 &&
                  dos_fwrite(record.data(), length, 1, stream) == 1 && dos_fflush(stream) == 0;
        }
        if (lock) dos_unlock(stream, uint32_t(offset), length);
        if (put) return RecordUpdate::done;
        // A record past the end of the file is not there to read.
        if (!got && (dos_read_at_end(stream) || int64_t(dos_file_length(stream)) < offset + record_size_)) break;
    }
    return read_once ? RecordUpdate::not_written : RecordUpdate::not_read;
}

bool RecordFile::read(int32_t n) { return transfer(n, false); }
bool RecordFile::write(int32_t n) { return transfer(n, true); }

void RecordFile::close()
{
    if (!open_flag) return;
    dos_fclose(stream);
    stream = nullptr;
    open_flag = 0;
}

int32_t RecordFile::count()
{
    if (!open_flag) return 0;
    int32_t length = dos_file_length(stream);
    return length <= 0 ? 0 : length / record_size_;
}

int32_t RecordFile::count_at_open() const
{
    if (!open_flag) return 0;
    int32_t length = dos_length_at_open(stream);
    return length <= 0 ? 0 : length / record_size_;
}

static void (*exit_closers[8])();
static int exit_closer_count;

void bbs_add_exit_closer(void (*closer)())
{
    if (exit_closer_count < 8) exit_closers[exit_closer_count++] = closer;
}

void bbs_at_exit()
{
    for (RecordFile* file : all_files) file->close();
    for (int i = 0; i < exit_closer_count; ++i) exit_closers[i]();
}

void bbs_startup()
{
    bbs_detect_share();
    bbs_sysdat1.open_by_name();
    bbs_sysdat1.read(1);
    bbs_sysdat1.close();
    bbs_mconf.open_by_name();
    bbs_conference_count = int16_t(bbs_mconf.count_at_open());
    bbs_mconf.close();
    bbs_farea.open_by_name();
    bbs_file_area_count = int16_t(bbs_farea.count_at_open());
    bbs_farea.close();
    bbs_users.open_by_name();
    bbs_users_spm.open_by_name();
    bbs_users_spf.open_by_name();
    bbs_users_idx.open_by_name();
    bbs_alias_idx.open_by_name();
    static bool installed = false;
    if (!installed) {
        host_atexit(bbs_at_exit);
        installed = true;
    }
}

BbsSequenceLock::BbsSequenceLock(RecordFile& file)
{
    if (bbs_share_active != 1) {
        held_ = true;
        return;
    }
    if (!file.open_flag) return;
    guard_ = bbs_open_shared(file.opened_path(), "r+b", dos_deny_none);
    if (!guard_) return;
    // The holder keeps the guard for one short sequence of transfers, so the
    // wait polls in short steps (through the clock) up to 60 seconds in all.
    // The sum of the delays bounds it too, since the local clock can be set
    // back (a change of summer time) while it waits.
    constexpr int64_t limit = int64_t(bbs_lock_attempts) * bbs_retry_ms;
    int64_t start = clock_instance().local_ms();
    int64_t delayed = 0;
    uint32_t step = 1;
    while (!(held_ = dos_lock(guard_, bbs_guard_offset, 1))) {
        if (delayed >= limit || clock_instance().local_ms() - start >= limit) break;
        clock_delay_ms(step);
        delayed += step;
        if (step < 8) step *= 2;
    }
}

BbsSequenceLock::~BbsSequenceLock()
{
    if (!guard_) return;
    if (held_) dos_unlock(guard_, bbs_guard_offset, 1);
    dos_fclose(guard_);
}

}  // namespace vesk
