// A file replaced through a temporary file beside it and rename(2), or
// rewritten in place where no temporary file can take its place.
#include "platform/dos/file_replace.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "platform/dos/dos_path.h"
#include "platform/host/ascii_text.h"

namespace vesk {

namespace {

// A temporary file is stale once it is this old and no process holds it.
constexpr time_t stale_seconds = 60;

bool write_all_at(int fd, const char* bytes, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        offset += n;
        size -= size_t(n);
    }
    return true;
}

// Up to size bytes of the file from its start; false when it cannot be read.
bool read_start(const std::string& path, size_t size, std::string& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    out.resize(size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, out.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

// Copies the old file's bytes from offset on to fd at the same offset.
bool copy_rest(const std::string& path, off_t offset, int fd)
{
    int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    bool ok = true;
    char block[8192];
    while (ok) {
        ssize_t n = ::pread(from, block, sizeof block, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_all_at(fd, block, size_t(n), offset);
        offset += n;
    }
    ::close(from);
    return ok;
}

// A file-size limit must fail the write (EFBIG), not end the process.
struct NoFileSizeSignal {
    struct sigaction saved{};
    NoFileSizeSignal()
    {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved);
    }
    ~NoFileSizeSignal() { sigaction(SIGXFSZ, &saved, nullptr); }
};

// Signals wait until the file is whole: a second SIGTERM a moment after the
// first lets the write finish instead of leaving a temporary file. Signals
// the process raises itself by a fault, and the file-size signal (ignored
// meanwhile, which a held signal would not be), stay open.
struct HeldSignals {
    sigset_t saved{};
    HeldSignals()
    {
        sigset_t all;
        sigfillset(&all);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGXFSZ}) sigdelset(&all, sig);
        sigprocmask(SIG_BLOCK, &all, &saved);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
};

// A lock of the whole file on an open file description: the writer of a
// temporary file holds a write lock until it is renamed or removed.
bool lock_whole(int fd, short type)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another process holds the file (a file system without these
// locks holds nothing).
bool held_by_another(int fd)
{
    struct flock lock{};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
}

// The temporary files of base: "." base "." and six letters or digits.
bool is_temporary_of(const char* name, const std::string& base)
{
    if (name[0] != '.' || std::strncmp(name + 1, base.c_str(), base.size()) != 0) return false;
    const char* rest = name + 1 + base.size();
    if (rest[0] != '.' || std::strlen(rest) != 7) return false;
    for (const char* p = rest + 1; *p; ++p)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
    return true;
}

// Removes the temporary files of base in dir that a process killed while it
// wrote has left: older than a minute and held by no process.
void remove_stale_temporaries(const std::string& dir, const std::string& base)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (dirent* entry = ::readdir(d)) {
        if (!is_temporary_of(entry->d_name, base)) continue;
        int fd = ::openat(::dirfd(d), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < now.tv_sec - stale_seconds &&
            !held_by_another(fd))
            ::unlinkat(::dirfd(d), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Whether the file at path may carry an ACL beyond its mode bits. A file
// system without ACLs, or a file without extended entries, has none.
bool has_extended_acl(const std::string& path)
{
    if (::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) return true;
    return errno != ENODATA && errno != ENOTSUP;
}

// libacl, loaded at the first file that carries an ACL: most nodes have
// none, and a door's start then maps no library for it.
struct AclLibrary {
    acl_t (*get_file)(const char*, acl_type_t);
    int (*set_fd)(int, acl_t);
    int (*equiv_mode)(acl_t, mode_t*);
    int (*free)(void*);
};

const AclLibrary* acl_library()
{
    static AclLibrary library{};
    static const bool loaded = [] {
        void* handle = ::dlopen("libacl.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        bool complete = true;
        auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
            if (!slot) complete = false;
        };
        find(library.get_file, "acl_get_file");
        find(library.set_fd, "acl_set_fd");
        find(library.equiv_mode, "acl_equiv_mode");
        find(library.free, "acl_free");
        if (!complete) ::dlclose(handle);
        return complete;
    }();
    return loaded ? &library : nullptr;
}

// Gives fd the access rights of the file at path, whose mode is mode: its
// ACL where it has one, else its mode bits. Where the ACL cannot be copied,
// the mode bits never give more than the ACL gave: the group gets what both
// its own entry and the mask allow. Fails only where the file carries an
// ACL that no library is here to read.
bool copy_rights(const std::string& path, mode_t mode, int fd)
{
    if (!has_extended_acl(path)) return ::fchmod(fd, mode & 07777) == 0;
    const AclLibrary* lib = acl_library();
    if (!lib) {
        errno = ENOTSUP;
        return false;
    }
    acl_t acl = lib->get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return ::fchmod(fd, mode & 07777) == 0;
    bool copied = lib->set_fd(fd, acl) == 0;
    mode_t plain = mode & 07777;
    if (!copied) {
        mode_t own = 0;
        if (lib->equiv_mode(acl, &own) == 1) plain = (mode & 07707) | (own & mode & 0070);
    }
    lib->free(acl);
    if (copied && (mode & 07000) == 0) return true;
    // The ACL sets the permission bits; set-id and sticky bits come after.
    struct stat now{};
    if (copied && ::fstat(fd, &now) == 0) plain = (now.st_mode & 0777) | (mode & 07000);
    return ::fchmod(fd, plain) == 0;
}

// Gives fd the old file's owner and group where they differ from its own;
// false when the process may not.
bool keep_owner(int fd, const struct stat& old)
{
    struct stat own{};
    if (::fstat(fd, &own) != 0) return false;
    if (own.st_uid == old.st_uid && own.st_gid == old.st_gid) return true;
    return ::fchown(fd, own.st_uid == old.st_uid ? uid_t(-1) : old.st_uid,
                    own.st_gid == old.st_gid ? gid_t(-1) : old.st_gid) == 0;
}

std::string failed(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Rewrites the file in place: the new bytes over the old, the file cut to
// them (unless keep_rest), synced. On failure the old bytes go back.
bool rewrite_in_place(const std::string& path, const std::string& bytes, bool keep_rest, const std::string& old_bytes,
                      off_t old_size, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = failed("cannot open it for writing", errno);
        return false;
    }
    bool ok = write_all_at(fd, bytes.data(), bytes.size(), 0) &&
              (keep_rest || ::ftruncate(fd, off_t(bytes.size())) == 0) && ::fsync(fd) == 0;
    if (!ok) {
        error = failed("write failed", errno);
        (void)!write_all_at(fd, old_bytes.data(), old_bytes.size(), 0);
        (void)!::ftruncate(fd, old_size > off_t(bytes.size()) || !keep_rest ? old_size : off_t(bytes.size()));
        ::fsync(fd);
    }
    if (::close(fd) != 0 && ok) {
        error = failed("write failed", errno);
        ok = false;
    }
    return ok;
}

void sync_directory(const std::string& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool dos_replace_file(const char* dos_path, const std::string& bytes, bool keep_rest, std::string& error,
                      std::string* note)
{
    if (note) note->clear();
    std::string host;
    if (!dos_host_path(dos_path, host)) {
        error = "its drive is not mapped";
        return false;
    }
    return dos_replace_host_file(host, bytes, keep_rest, error, note);
}

bool dos_replace_host_file(const std::string& host_path, const std::string& bytes, bool keep_rest,
                           std::string& error, std::string* note)
{
    if (note) note->clear();
    std::string host = host_path;
    // Through a symbolic link the target is replaced and the link stays.
    if (char* real = realpath(host.c_str(), nullptr)) {
        host = real;
        std::free(real);
    }
    struct stat old{};
    bool exists = ::stat(host.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = "it is not a plain file";
        return false;
    }
    size_t name = text_path_name_start(host, host_path_separators);
    std::string dir = name == 0 ? "." : host.substr(0, name);
    std::string base = host.substr(name);
    std::string temp = dir + (name == 0 ? "/." : ".") + base + ".XXXXXX";

    HeldSignals held;
    remove_stale_temporaries(dir, base);

    // The old bytes the new ones replace: equal ones need no write, and an
    // in-place rewrite that fails puts them back.
    std::string old_bytes;
    bool old_read = false;
    if (exists) {
        size_t wanted = keep_rest ? bytes.size() : size_t(old.st_size);
        old_read = read_start(host, wanted, old_bytes);
        if (old_read && old_bytes == bytes && (keep_rest || off_t(bytes.size()) == old.st_size)) return true;
        if ((old.st_mode & 0222) == 0) {
            error = "it is read-only";
            return false;
        }
        if (::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0) {
            error = failed("it may not be written", errno);
            return false;
        }
    }
    NoFileSizeSignal no_signal;
    auto in_place = [&](const std::string& why) {
        if (!old_read) {
            error = why + "; it cannot be read to rewrite it in place";
            return false;
        }
        if (!rewrite_in_place(host, bytes, keep_rest, old_bytes, old.st_size, error)) return false;
        if (note) *note = why;
        return true;
    };

    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM)) return in_place(failed("no temporary file beside it", err));
        error = failed("no temporary file beside it", err);
        return false;
    }
    lock_whole(fd, F_WRLCK);
    auto fail = [&](const char* what) {
        error = failed(what, errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (exists) {
        if (!keep_owner(fd, old)) {
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return in_place(failed("its owner cannot be kept by a new file", err));
        }
        if (!copy_rights(host, old.st_mode, fd)) {
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            // The old file keeps its rights when its bytes are rewritten.
            return in_place(failed("its permissions cannot be copied to a new file", err));
        }
    } else if (::fchmod(fd, 0644) != 0) {
        return fail("cannot set its permissions");
    }
    if (!write_all_at(fd, bytes.data(), bytes.size(), 0)) return fail("write failed");
    if (keep_rest && exists && old.st_size > off_t(bytes.size()) && !copy_rest(host, off_t(bytes.size()), fd))
        return fail("copying its rest failed");
    if (::fsync(fd) != 0) return fail("write failed");
    // Unlocked from here on, the file is still far younger than stale.
    if (::close(fd) != 0) {
        error = failed("write failed", errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), host.c_str()) != 0) {
        error = failed("rename failed", errno);
        ::unlink(temp.c_str());
        return false;
    }
    // A crash right after the door ends must not bring the old file back.
    sync_directory(dir);
    return true;
}

}  // namespace vesk
