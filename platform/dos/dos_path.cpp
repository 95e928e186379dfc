// DOS paths on Linux: drive letters through DOOR_DRIVE_X settings, "\" as a
// separator, and names matched without regard to case the way DOS does.
#include "platform/dos/dos_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/ascii_text.h"

namespace vesk {

namespace {

int current_drive = 2;  // C:

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host directory that is the root of drive 0 = A:, 2 = C: ...
bool drive_root(int drive, std::string& root)
{
    char name[] = "DOOR_DRIVE_X";
    name[sizeof name - 2] = char('A' + drive);
    const char* mapped = std::getenv(name);
    if (mapped && *mapped) {
        root = mapped;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        return true;
    }
    if (drive == 2) {
        root = "/";
        return true;
    }
    return false;
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The entry of the directory whose name equals the component without regard
// to case: the exact name when it is there, else the smallest such name when
// several differ only in case.
bool find_case_insensitive(const std::string& dir, const std::string& component,
                           std::string& found)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* entry = readdir(d)) {
        if (!ascii_same_text(entry->d_name, component.c_str())) continue;
        if (component == entry->d_name) {  // the exact name (a dangling link) wins
            found = entry->d_name;
            any = true;
            break;
        }
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

// The working directory, or "" when it cannot be read.
std::string working_directory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

namespace {

// A path taken apart: where it starts ("" for the working directory), and
// its components.
struct SplitPath {
    std::string base;
    std::vector<std::string> components;
};

void split_components(const char* rest, std::vector<std::string>& components)
{
    std::string part;
    for (const char* p = rest;; ++p) {
        if (*p == '\0' || is_separator(*p)) {
            if (!part.empty()) components.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
}

// How many directories the working directory lies below the drive's root;
// -1 when it lies outside the drive.
int working_depth(const std::string& root)
{
    std::string cwd = working_directory();
    std::string base = root;
    if (char* real = realpath(root.c_str(), nullptr)) {  // cwd is canonical too
        base = real;
        std::free(real);
    }
    if (cwd.empty()) return -1;
    if (base == "/") base.clear();
    if (cwd == base || (base.empty() && cwd == "/")) return 0;
    if (cwd.compare(0, base.size() + 1, base + "/") != 0) return -1;
    return int(std::count(cwd.begin() + long(base.size()), cwd.end(), '/'));
}

bool split(const char* dos_path, SplitPath& out)
{
    if (!dos_path) return false;
    // A host path is taken as written, from the host's root whatever drive
    // C: maps to: the kernel resolves its "." and "..".
    if (dos_path[0] == '/') {
        out.base = "/";
        split_components(dos_path, out.components);
        return true;
    }
    const char* rest = dos_path;
    int drive = current_drive;
    bool drive_given = false;
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        drive = ascii_upper(rest[0]) - 'A';
        drive_given = true;
        rest += 2;
    }
    std::string root;
    if (!drive_root(drive, root)) return false;

    // The starting directory: the drive's root for an absolute path; for a
    // relative one, the working directory when it is on that drive (a path
    // without a drive is always relative to the working directory).
    if (is_separator(*rest)) {
        out.base = root;
    } else if (drive_given && drive != current_drive) {
        out.base = root;
    } else {
        out.base = "";  // relative to the working directory
    }

    // As DOS reads them: "." is dropped, ".." takes away the directory before
    // it, and at the root of the drive it stays at the root, so that no DOS
    // path leaves the host directory of its drive.
    std::vector<std::string> parts;
    split_components(rest, parts);
    int room = -2;  // ".." a relative path may climb; -2 until asked, -1 no bound
    int climbed = 0;
    for (std::string& c : parts) {
        if (c == ".") continue;
        if (c != "..") {
            out.components.push_back(std::move(c));
            continue;
        }
        if (!out.components.empty() && out.components.back() != "..") {
            out.components.pop_back();
            continue;
        }
        if (!out.base.empty()) continue;  // at the root of the drive
        if (room == -2) room = working_depth(root);
        if (room == -1 || climbed < room) {
            out.components.push_back(c);
            ++climbed;
        }
    }
    return true;
}

// The path of the first count components.
std::string prefix(const SplitPath& split_path, size_t count)
{
    std::string path = split_path.base;
    for (size_t i = 0; i < count; ++i) path = join(path, split_path.components[i]);
    return path;
}

std::string as_written(const SplitPath& split_path)
{
    std::string path = prefix(split_path, split_path.components.size());
    return path.empty() ? "." : path;
}

// The path found for one that does not exist as written. The longest part
// that exists as written is used as written (found from the end, one stat a
// step, no listing); below it each component takes the exact name when it
// exists, a name that differs only in case otherwise, and the name as given
// when neither does (a new file, a directory that is not there), which ends
// the matching. Only directories below that part are ever listed.
std::string by_case(const SplitPath& split_path)
{
    const std::vector<std::string>& c = split_path.components;
    const size_t n = c.size();
    if (n == 0) return as_written(split_path);
    size_t k = n - 1;  // the whole path is known to be missing
    struct stat st{};
    while (k > 0 && stat(prefix(split_path, k).c_str(), &st) != 0) --k;
    std::string path = prefix(split_path, k);
    bool walking = true;
    for (size_t i = k; i < n; ++i) {
        std::string name = c[i];
        if (walking && name != "." && name != "..") {
            // Below a name found by case the next may well exist as written.
            bool exact = i > k && lstat(join(path, name).c_str(), &st) == 0;
            std::string found;
            if (!exact) {
                if (find_case_insensitive(path, name, found))
                    name = found;
                else
                    walking = false;
            }
        }
        path = join(path, name);
    }
    return path.empty() ? "." : path;
}

}  // namespace

int dos_host_path_lookup(const char* dos_path, std::string& host, struct stat* st)
{
    host.clear();
    SplitPath split_path;
    if (!split(dos_path, split_path)) return -1;
    struct stat own{};
    if (!st) st = &own;
    const std::string written = as_written(split_path);
    host = written;
    if (stat(host.c_str(), st) == 0) return 1;
    host = by_case(split_path);
    // Nothing found in other case: the path is the one just looked at.
    if (host == written) return 0;
    return stat(host.c_str(), st) == 0 ? 1 : 0;
}

namespace {

// The host path of a DOS path in the form pick makes of its parts; false
// (host empty) when the drive is not mapped.
template <typename Pick>
bool host_path_of(const char* dos_path, std::string& host, Pick pick)
{
    host.clear();
    SplitPath split_path;
    if (!split(dos_path, split_path)) return false;
    host = pick(split_path);
    return true;
}

}  // namespace

bool dos_host_path(const char* dos_path, std::string& host)
{
    return host_path_of(dos_path, host, [](const SplitPath& parts) {
        std::string written = as_written(parts);
        struct stat st{};
        return stat(written.c_str(), &st) == 0 ? written : by_case(parts);
    });
}

bool dos_host_path_as_written(const char* dos_path, std::string& host)
{
    return host_path_of(dos_path, host, [](const SplitPath& parts) { return as_written(parts); });
}

bool dos_host_path_by_case(const char* dos_path, std::string& host)
{
    return host_path_of(dos_path, host, [](const SplitPath& parts) { return by_case(parts); });
}

int dos_current_drive() { return current_drive; }

std::string dos_current_directory()
{
    std::string cwd = working_directory();
    std::string root;
    if (!drive_root(current_drive, root)) root = "/";
    std::string inside = cwd;
    if (char* real = realpath(root.c_str(), nullptr)) {  // cwd is canonical too
        root = real;
        std::free(real);
    }
    if (root != "/") {
        if (cwd == root)
            inside = "/";
        else if (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 &&
                 cwd[root.size()] == '/')
            inside = cwd.substr(root.size());
    }
    std::string dos = std::string(1, char('A' + current_drive)) + ":\\";
    for (size_t i = 0; i < inside.size(); ++i) {
        if (i == 0 && inside[i] == '/') continue;
        dos += inside[i] == '/' ? '\\' : inside[i];
    }
    return dos;
}

bool dos_change_directory(const char* dos_path)
{
    if (!dos_path) return false;
    int drive = current_drive;
    if (std::isalpha(static_cast<unsigned char>(dos_path[0])) && dos_path[1] == ':')
        drive = ascii_upper(dos_path[0]) - 'A';
    std::string host;
    if (!dos_host_path(dos_path, host)) return false;
    if (chdir(host.c_str()) != 0) return false;
    current_drive = drive;
    return true;
}

bool dos_absolute_host_path(const char* dos_path, std::string& host)
{
    return dos_host_path(dos_path, host) && dos_make_absolute(host);
}

bool dos_make_absolute(std::string& host)
{
    if (host.empty() || host[0] != '/') {
        std::string cwd = working_directory();
        if (cwd.empty()) return false;
        host = join(cwd, host == "." ? std::string() : host);
        if (host.size() > 1 && host.back() == '/') host.pop_back();
    }
    return true;
}

bool dos_mark_directory(DosDirectoryMark& mark)
{
    mark.drive = current_drive;
    mark.host = working_directory();
    return !mark.host.empty();
}

bool dos_return_to(const DosDirectoryMark& mark)
{
    if (mark.host.empty()) {
        errno = ENOENT;
        return false;
    }
    if (chdir(mark.host.c_str()) != 0) return false;
    current_drive = mark.drive;
    return true;
}

}  // namespace vesk
