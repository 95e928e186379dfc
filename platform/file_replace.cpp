// A file replaced through a temporary file beside it and rename(2).
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/dos_path.h"

namespace {

// Builds the complete new content in a hidden temporary file, flushes it and renames it over the
// target. dos_replace_file only maps the DOS path and hands over to dos_replace_host_file, which
// does the work through write_all and copy_rest. The old file is only read until the rename, so
// each earlier failure just drops the temporary file.
bool write_all(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the old file's bytes from offset on to the end of fd.
bool copy_rest(const std::string& path, off_t offset, int fd)
{
    int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    bool ok = ::lseek(from, offset, SEEK_SET) == offset;
    char block[8192];
    while (ok) {
        ssize_t n = ::read(from, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the old file and means success; a negative count is a read error.
            ok = n == 0;
            break;
        }
        ok = write_all(fd, block, size_t(n));
    }
    ::close(from);
    return ok;
}

// A file-size limit must fail the write (EFBIG), not end the process.
struct NoFileSizeSignal {
    // The previous SIGXFSZ action, put back by the destructor on every return path.
    struct sigaction saved{};
    NoFileSizeSignal()
    {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved);
    }
    ~NoFileSizeSignal() { sigaction(SIGXFSZ, &saved, nullptr); }
};

}  // namespace

bool dos_replace_file(const char* dos_path, const std::string& bytes, bool keep_rest, std::string& error)
{
    std::string host;
    if (!dos_host_path(dos_path, host)) {
        error = "its drive is not mapped";
        return false;
    }
    return dos_replace_host_file(host, bytes, keep_rest, error);
}

bool dos_replace_host_file(const std::string& host_path, const std::string& bytes, bool keep_rest,
                           std::string& error)
{
    std::string host = host_path;
    // Through a symbolic link the target is replaced and the link stays.
    if (char* real = realpath(host.c_str(), nullptr)) {
        // For a file that does not exist yet realpath fails, and the path stays as given.
        host = real;
        std::free(real);
    }
    struct stat old{};
    bool exists = ::stat(host.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = "it is not a plain file";
        return false;
    }
    size_t slash = host.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    // The temporary file must share the target's directory, since rename cannot cross file
    // systems: "data/a.dat" gives "data/.a.dat.XXXXXX", and plain "a.dat" gives "./.a.dat.XXXXXX".
    std::string temp = dir + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";

    NoFileSizeSignal no_signal;
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char* what) {
        // The message is built first because close and unlink may change errno.
        error = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (exists) {
        // mkostemp creates the file with mode 0600, so the old mode bits have to be set
        // explicitly.
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail("cannot keep its permissions");
        // Only root may give the file to another owner; others keep their own.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
    } else if (::fchmod(fd, 0644) != 0) {
        return fail("cannot set its permissions");
    }
    if (!write_all(fd, bytes.data(), bytes.size())) return fail("write failed");
    // With 30 new bytes over a 100-byte file, the old bytes from offset 30 on, 70 of them, are
    // appended.
    if (keep_rest && exists && old.st_size > off_t(bytes.size()) && !copy_rest(host, off_t(bytes.size()), fd))
        return fail("copying its rest failed");
    // Flushed before the rename, so that the name does not come to point at data not yet on disk.
    if (::fsync(fd) != 0) return fail("write failed");
    if (::close(fd) != 0) {
        // fail is not used here, as it would close the descriptor a second time.
        error = std::string("write failed: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), host.c_str()) != 0) {
        error = std::string("rename failed: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
