// DOS file services on a POSIX descriptor: fopen-like streams with sharing
// modes, text-mode translation, region locks (open file description locks),
// find-first, file dates, existence, removal, renaming and free space.
#include "platform/dos/dos_file.h"

#include "platform/host/ascii_text.h"
#include "platform/dos/dos_path.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vesk {

namespace {

constexpr size_t read_cache_size = 4096;
constexpr size_t write_buffer_limit = 8192;

// Sharing modes are emulated with locks on two bytes far beyond any record:
// every open with write access holds a read lock on the writer byte, every
// deny-write open a read lock on the deny-write byte. Each open announces
// itself first and then looks for the other kind, so of two opens that race
// at least one sees the other.
constexpr off_t writer_byte = LLONG_MAX - 1;
constexpr off_t deny_write_byte = LLONG_MAX - 2;

}  // namespace

struct DosStream {
    int fd = -1;
    bool text = false;
    bool readable = false;
    bool writable = false;
    bool append = false;
    int64_t pos = 0;  // file offset of the next byte to read or write
    int64_t opened_length = 0;  // the file's length at the open
    std::string host;           // the host path it was opened by

    // Bytes of the file from cache_offset, used by character and line reads;
    // at_end: the file ended where the cache ends when it was read.
    std::vector<unsigned char> cache;
    int64_t cache_offset = 0;
    bool at_end = false;
    bool regular = false;  // a plain file: a short read is its end
    bool read_ended = false;  // the last read stopped at the file's end

    // Translated text waiting to be written at pending_offset.
    std::string pending;
    int64_t pending_offset = 0;
};

namespace {

bool lock_region(int fd, short type, off_t start, off_t length)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open description holds a lock on the byte that
// conflicts with a write lock.
bool byte_is_held(int fd, off_t byte)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    lock.l_pid = 0;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// Takes the sharing locks of an open; false on a share conflict. A file
// system without these locks imposes no sharing.
bool take_share(int fd, bool writes, int share)
{
    bool deny_write = share == dos_deny_write;
    if (writes) {
        if (!lock_region(fd, F_RDLCK, writer_byte, 1)) {
            if (errno == EAGAIN || errno == EACCES) return false;
        } else if (byte_is_held(fd, deny_write_byte)) {
            return false;
        }
    }
    if (deny_write) {
        if (!lock_region(fd, F_RDLCK, deny_write_byte, 1)) {
            if (errno == EAGAIN || errno == EACCES) return false;
        } else if (byte_is_held(fd, writer_byte)) {
            return false;
        }
    }
    return true;
}

DosError error_for(int err)
{
    if (err == ENOENT || err == ENOTDIR) return DosError::not_found;
    return DosError::other;
}

void set_error(DosError* error, DosError value)
{
    if (error) *error = value;
}

bool write_all_at(DosStream* s, const void* data, size_t length, int64_t offset, size_t* done)
{
    const char* p = static_cast<const char*>(data);
    *done = 0;
    while (*done < length) {
        ssize_t n = s->append ? write(s->fd, p + *done, length - *done)
                              : pwrite(s->fd, p + *done, length - *done, offset + int64_t(*done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *done += size_t(n);
    }
    return true;
}

// Positions after an appending write: the end of the file.
void after_append(DosStream* s)
{
    off_t end = lseek(s->fd, 0, SEEK_CUR);
    if (end >= 0) s->pos = end;
}

bool flush_pending(DosStream* s)
{
    if (s->pending.empty()) return true;
    size_t done = 0;
    bool ok = write_all_at(s, s->pending.data(), s->pending.size(), s->pending_offset, &done);
    if (s->append) after_append(s);
    s->pending.clear();
    return ok;
}

void drop_cache(DosStream* s)
{
    s->cache.clear();
    s->cache_offset = 0;
    s->at_end = false;
    s->read_ended = false;
}

size_t read_at(DosStream* s, void* buffer, size_t length, int64_t offset)
{
    char* p = static_cast<char*>(buffer);
    size_t total = 0;
    s->read_ended = false;
    while (total < length) {
        ssize_t n = pread(s->fd, p + total, length - total, offset + int64_t(total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s->read_ended = n == 0;
            break;
        }
        total += size_t(n);
        if (s->regular) {  // a plain file gives less only at its end
            s->read_ended = total < length;
            break;
        }
    }
    return total;
}

// The byte at offset (through the cache), or -1 past the end.
int byte_at(DosStream* s, int64_t offset)
{
    int64_t end = s->cache_offset + int64_t(s->cache.size());
    if (offset == end && s->at_end) return -1;
    if (offset < s->cache_offset || offset >= end) {
        s->cache.resize(read_cache_size);
        size_t n = read_at(s, s->cache.data(), read_cache_size, offset);
        s->cache.resize(n);
        s->cache_offset = offset;
        s->at_end = s->regular && n < read_cache_size;
        if (n == 0) return -1;
    }
    return s->cache[size_t(offset - s->cache_offset)];
}

// Switches a stream from writing to reading.
bool start_reading(DosStream* s)
{
    if (!s->readable) return false;
    return flush_pending(s);
}

// One character with text translation; -1 at the end (or at Ctrl-Z).
int next_char(DosStream* s)
{
    int c = byte_at(s, s->pos);
    if (c < 0) return -1;
    if (!s->text) {
        ++s->pos;
        return c;
    }
    if (c == 0x1A) return -1;
    ++s->pos;
    if (c == '\r' && byte_at(s, s->pos) == '\n') {
        ++s->pos;
        return '\n';
    }
    return c;
}

int32_t clamp_length(int64_t length) { return length > INT32_MAX ? -1 : int32_t(length); }

// DOS date and time words from seconds since 1970 (UTC), in local time.
DosDateTime dos_time_of(time_t when)
{
    tm local{};
    if (!localtime_r(&when, &local) || local.tm_year < 80) return DosDateTime{0x21, 0};
    if (local.tm_year > 80 + 127) return DosDateTime{0xFF9F, 0xBF7D};
    return DosDateTime{uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
                       uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

bool times_of(DosDateTime when, timespec times[2])
{
    tm local{};
    local.tm_year = (when.date >> 9) + 80;
    local.tm_mon = ((when.date >> 5) & 0x0F) - 1;
    local.tm_mday = when.date & 0x1F;
    local.tm_hour = when.time >> 11;
    local.tm_min = (when.time >> 5) & 0x3F;
    local.tm_sec = (when.time & 0x1F) * 2;
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    if (t == time_t(-1)) return false;
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    return true;
}

}  // namespace

// Opens a host path; -1 with errno set when it cannot. A write-only stream
// still reads its descriptor where the file allows it: the sharing locks are
// read locks, which need read access.
static int open_host(const std::string& host, int flags)
{
    if ((flags & O_ACCMODE) == O_WRONLY) {
        int fd = open(host.c_str(), (flags & ~O_ACCMODE) | O_RDWR, 0666);
        if (fd >= 0 || errno != EACCES) return fd;
    }
    return open(host.c_str(), flags, 0666);
}

// Opens a DOS path, or a host path as it stands when host_given is set.
// With create_missing, an open that creates nothing ("r+b") makes the file
// when it is missing, at the name its look by case found.
static DosStream* open_stream(const char* dos_path, bool host_given, const char* mode, int share,
                              DosError* error, bool create_missing = false)
{
    set_error(error, DosError::none);
    if (!dos_path || !mode) {
        set_error(error, DosError::other);
        return nullptr;
    }
    bool plus = std::strchr(mode, '+') != nullptr;
    bool binary = std::strchr(mode, 'b') != nullptr;
    int flags = O_CLOEXEC | O_NONBLOCK;
    bool readable = false, writable = false, append = false, truncate = false;
    switch (mode[0]) {
    case 'r':
        readable = true;
        writable = plus;
        break;
    case 'w':
        writable = true;
        readable = plus;
        truncate = true;
        flags |= O_CREAT;
        // "x": create only a file that does not exist yet, never emptying one
        // that another node created a moment ago.
        if (std::strchr(mode, 'x')) flags |= O_EXCL;
        break;
    case 'a':
        writable = true;
        readable = plus;
        append = true;
        flags |= O_CREAT | O_APPEND;
        break;
    default:
        set_error(error, DosError::other);
        return nullptr;
    }
    flags |= readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY;

    // An open that creates nothing tries the name as written and looks for
    // it without regard to case only when that is missing, so an existing
    // file costs no look before its open; one that may create finds its name
    // first, so that it never makes a second file beside one in other case.
    std::string host;
    const bool creates = (flags & O_CREAT) != 0;
    if (host_given) {
        host = dos_path;
    } else if (!(creates ? dos_host_path(dos_path, host) : dos_host_path_as_written(dos_path, host))) {
        errno = ENOENT;  // a drive that is not mapped
        set_error(error, DosError::not_found);
        return nullptr;
    }
    int fd = open_host(host, flags);
    bool created = false;
    if (fd < 0 && !host_given && !creates && (errno == ENOENT || errno == ENOTDIR)) {
        std::string found;
        if (dos_host_path_by_case(dos_path, found) && found != host) {
            host = found;
            fd = open_host(host, flags);
        } else {
            errno = ENOENT;
        }
        // The directory was listed once for the look; the create takes the
        // name found there, and one that another node made meanwhile is
        // opened as it is.
        if (fd < 0 && create_missing && errno == ENOENT) {
            fd = open_host(host, flags | O_CREAT | O_EXCL);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST) fd = open_host(host, flags);
        }
    }
    if (fd < 0) {
        set_error(error, error_for(errno));
        return nullptr;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        set_error(error, DosError::other);
        return nullptr;
    }
    // Opened without blocking so that a FIFO cannot hang the open; a FIFO
    // stays so (it then gives and takes nothing), and so does a plain file,
    // which never blocks anyway; devices block.
    if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode) && !S_ISREG(st.st_mode))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!take_share(fd, writable, share)) {
        close(fd);
        errno = EBUSY;  // another open's sharing mode refuses this one
        set_error(error, DosError::access_denied);
        return nullptr;
    }
    // A file that this open created is empty already; emptying it now could
    // wipe what another node wrote into it since the create.
    created = created || (flags & O_EXCL) != 0;
    if (truncate && !created && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        const int reason = errno;
        close(fd);
        errno = reason;
        set_error(error, DosError::other);
        return nullptr;
    }
    DosStream* s = new DosStream;
    s->fd = fd;
    s->text = !binary;
    s->readable = readable;
    s->writable = writable;
    s->append = append;
    s->pos = append && !truncate ? st.st_size : 0;
    s->opened_length = truncate && S_ISREG(st.st_mode) ? 0 : st.st_size;
    s->host = std::move(host);
    s->regular = S_ISREG(st.st_mode);
    return s;
}

bool dos_is_plain_file(const DosStream* stream) { return stream && stream->regular; }

DosStream* dos_fopen(const char* dos_path, const char* mode, int share, DosError* error)
{
    return open_stream(dos_path, false, mode, share, error);
}

DosStream* dos_fopen_or_create(const char* dos_path, int share, DosError* error)
{
    return open_stream(dos_path, false, "r+b", share, error, true);
}

DosStream* dos_fopen_host(const char* host_path, const char* mode, DosError* error)
{
    return open_stream(host_path, true, mode, dos_deny_none, error);
}

int dos_fclose(DosStream* stream)
{
    if (!stream) return -1;
    bool ok = flush_pending(stream);
    if (close(stream->fd) != 0) ok = false;
    delete stream;
    return ok ? 0 : -1;
}

size_t dos_fread(void* buffer, size_t size, size_t count, DosStream* stream)
{
    if (!stream || !buffer || size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size || !start_reading(stream)) return 0;
    size_t length = size * count;
    if (!stream->text) {
        size_t n = read_at(stream, buffer, length, stream->pos);
        stream->pos += int64_t(n);
        return n / size;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t n = 0;
    while (n < length) {
        int c = next_char(stream);
        if (c < 0) break;
        out[n++] = static_cast<unsigned char>(c);
    }
    // The read through the cache ended where the file ends, which the
    // cache's own read may have met beyond what this read took.
    stream->read_ended = n < length && stream->pos == stream->cache_offset + int64_t(stream->cache.size()) &&
                         (stream->at_end || stream->read_ended);
    return n / size;
}

size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosStream* stream)
{
    if (!stream || !buffer || size == 0 || count == 0) return 0;
    if (!stream->writable || count > SIZE_MAX / size) return 0;
    size_t length = size * count;
    drop_cache(stream);
    if (!stream->text) {
        size_t done = 0;
        write_all_at(stream, buffer, length, stream->pos, &done);
        if (stream->append)
            after_append(stream);
        else
            stream->pos += int64_t(done);
        return done / size;
    }
    if (stream->pending.empty()) stream->pending_offset = stream->pos;
    const char* p = static_cast<const char*>(buffer);
    for (size_t i = 0; i < length; ++i) {
        if (p[i] == '\n') {
            stream->pending += '\r';
            ++stream->pos;
        }
        stream->pending += p[i];
        ++stream->pos;
    }
    if (stream->pending.size() >= write_buffer_limit && !flush_pending(stream)) return 0;
    return count;
}

char* dos_fgets(char* buffer, int n, DosStream* stream)
{
    if (!buffer || n <= 0 || !stream) return nullptr;
    if (!start_reading(stream)) return nullptr;
    int used = 0;
    while (used < n - 1) {
        int c = next_char(stream);
        if (c < 0) break;
        buffer[used++] = char(c);
        if (c == '\n') break;
    }
    if (used == 0 && n > 1) return nullptr;
    buffer[used] = '\0';
    return buffer;
}

int dos_fgetc(DosStream* stream)
{
    if (!stream || !start_reading(stream)) return -1;
    return next_char(stream);
}

int dos_fputs(const char* text, DosStream* stream)
{
    if (!text) return -1;
    size_t length = std::strlen(text);
    if (length == 0) return stream && stream->writable ? 0 : -1;
    return dos_fwrite(text, 1, length, stream) == length ? 0 : -1;
}

int dos_fprintf(DosStream* stream, const char* format, ...)
{
    if (!stream || !format) return -1;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    std::vector<char> text(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    if (length == 0) return stream->writable ? 0 : -1;
    return dos_fwrite(text.data(), 1, size_t(length), stream) == size_t(length) ? length : -1;
}

int dos_fflush(DosStream* stream)
{
    if (!stream) return -1;
    return flush_pending(stream) ? 0 : -1;
}

int dos_fseek(DosStream* stream, int32_t offset, int whence)
{
    if (!stream || !flush_pending(stream)) return -1;
    drop_cache(stream);
    int64_t base;
    if (whence == SEEK_SET) {
        base = 0;
    } else if (whence == SEEK_CUR) {
        base = stream->pos;
    } else if (whence == SEEK_END) {
        struct stat st{};
        if (fstat(stream->fd, &st) != 0) return -1;
        base = st.st_size;
    } else {
        errno = EINVAL;
        return -1;
    }
    int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) {
        errno = EINVAL;
        return -1;
    }
    stream->pos = target;
    return 0;
}

int32_t dos_ftell(DosStream* stream)
{
    if (!stream) return -1;
    return clamp_length(stream->pos);
}

int32_t dos_file_length(DosStream* stream)
{
    if (!stream || !flush_pending(stream)) return -1;
    struct stat st{};
    if (fstat(stream->fd, &st) != 0) return -1;
    return clamp_length(st.st_size);
}

bool dos_read_at_end(const DosStream* stream) { return stream && stream->read_ended; }

int32_t dos_length_at_open(const DosStream* stream) { return stream ? clamp_length(stream->opened_length) : -1; }

bool dos_stream_absolute_path(const DosStream* stream, std::string& host)
{
    if (!stream) return false;
    host = stream->host;
    return dos_make_absolute(host);
}

bool dos_truncate(DosStream* stream, int32_t length)
{
    if (!stream || length < 0 || !flush_pending(stream)) return false;
    drop_cache(stream);
    return ftruncate(stream->fd, length) == 0;
}

bool dos_lock(DosStream* stream, uint32_t offset, uint32_t length)
{
    if (!stream || !flush_pending(stream)) return false;
    drop_cache(stream);
    if (length == 0) return true;  // an empty region; 0 would mean "to the end" here
    return lock_region(stream->fd, stream->writable ? F_WRLCK : F_RDLCK, off_t(offset),
                       off_t(length));
}

bool dos_unlock(DosStream* stream, uint32_t offset, uint32_t length)
{
    if (!stream || !flush_pending(stream)) return false;
    if (length == 0) return true;
    return lock_region(stream->fd, F_UNLCK, off_t(offset), off_t(length));
}

bool dos_get_file_time(DosStream* stream, DosDateTime* when)
{
    if (!stream || !when || !flush_pending(stream)) return false;
    struct stat st{};
    if (fstat(stream->fd, &st) != 0) return false;
    *when = dos_time_of(st.st_mtime);
    return true;
}

bool dos_set_file_time(DosStream* stream, DosDateTime when)
{
    timespec times[2];
    if (!stream || !flush_pending(stream) || !times_of(when, times)) return false;
    return futimens(stream->fd, times) == 0;
}

bool dos_set_path_time(const char* dos_path, DosDateTime when)
{
    std::string host;
    timespec times[2];
    if (!dos_host_path(dos_path, host) || !times_of(when, times)) return false;
    return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool dos_find_first(const char* dos_path, uint8_t attrib, DosFindResult* result)
{
    std::string host;
    struct stat st{};
    if (!result || dos_host_path_lookup(dos_path, host, &st) != 1) return false;
    bool directory = S_ISDIR(st.st_mode);
    if (directory && !(attrib & 0x10)) return false;
    std::string name = host.substr(text_path_name_start(host, host_path_separators));
    std::memset(result, 0, sizeof *result);
    std::snprintf(result->name, sizeof result->name, "%s", name.c_str());
    result->attrib = directory ? 0x10 : 0x20;
    result->when = dos_time_of(st.st_mtime);
    result->size = st.st_size > INT64_C(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(st.st_size);
    return true;
}

void dos_find_names(const char* dos_dir, const char* const* names, int count, DosFindResult* results,
                    bool* found)
{
    for (int i = 0; i < count; ++i) found[i] = false;
    // The directory as written is opened without a look first; only when
    // that fails is it looked for without regard to case.
    std::string dir;
    if (!dos_host_path_as_written(dos_dir, dir)) return;
    constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(dir.c_str(), directory_flags);
    if (fd < 0) {
        const std::string written = dir;
        if (!dos_host_path(dos_dir, dir)) return;
        if (dir != written) fd = open(dir.c_str(), directory_flags);
    }
    std::vector<std::string> stored(static_cast<size_t>(count));
    // Listed in blocks of the stack's, with no stream and no heap for it.
    alignas(dirent64) char block[8192];
    for (ssize_t n; fd >= 0 && (n = getdents64(fd, block, sizeof block)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(block + at);
            at += entry->d_reclen;
            for (int i = 0; i < count; ++i) {
                if (!names[i] || !ascii_same_text(entry->d_name, names[i])) continue;
                // The exact name wins; among case variants the smallest, as
                // a path lookup takes it.
                std::string& best = stored[size_t(i)];
                bool exact = std::strcmp(entry->d_name, names[i]) == 0;
                if (best.empty() || exact || (best != names[i] && std::strcmp(entry->d_name, best.c_str()) < 0))
                    best = entry->d_name;
            }
        }
    }
    if (fd >= 0) close(fd);
    for (int i = 0; i < count; ++i) {
        const std::string& name = stored[size_t(i)];
        if (name.empty() || name.size() >= sizeof results[i].name) continue;
        struct stat st{};
        std::string path = dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::memset(&results[i], 0, sizeof results[i]);
        std::snprintf(results[i].name, sizeof results[i].name, "%s", name.c_str());
        results[i].attrib = 0x20;
        results[i].when = dos_time_of(st.st_mtime);
        results[i].size = st.st_size > INT64_C(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(st.st_size);
        found[i] = true;
    }
}

bool dos_file_exists(const char* dos_path)
{
    std::string host;
    struct stat st{};
    return dos_host_path_lookup(dos_path, host, &st) == 1 && S_ISREG(st.st_mode);
}

bool dos_file_exists_host(const char* host_path)
{
    struct stat st{};
    return stat(host_path, &st) == 0 && S_ISREG(st.st_mode);
}

bool dos_remove(const char* dos_path)
{
    std::string host;
    return dos_host_path(dos_path, host) && unlink(host.c_str()) == 0;
}

bool dos_rename(const char* from, const char* to)
{
    std::string old_host, new_host;
    if (!dos_host_path(from, old_host) || !dos_host_path(to, new_host)) return false;
    return renameat2(AT_FDCWD, old_host.c_str(), AT_FDCWD, new_host.c_str(), RENAME_NOREPLACE) == 0;
}

bool dos_same_file(const char* a, const char* b)
{
    std::string host_a, host_b;
    struct stat sa{}, sb{};
    return dos_host_path_lookup(a, host_a, &sa) == 1 && dos_host_path_lookup(b, host_b, &sb) == 1 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint64_t dos_free_space(const char* dos_path)
{
    std::string host;
    if (!dos_host_path(dos_path, host)) return 0;
    struct statvfs vfs{};
    if (statvfs(host.c_str(), &vfs) != 0) {
        // a file not made yet: the space of the directory it goes into
        size_t name = text_path_name_start(host, host_path_separators);
        std::string dir = name == 0 ? "." : name == 1 ? "/" : host.substr(0, name - 1);
        if (statvfs(dir.c_str(), &vfs) != 0) return 0;
    }
    return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

}  // namespace vesk
