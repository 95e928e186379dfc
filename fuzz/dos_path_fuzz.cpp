// Fuzz target of DOS path translation: the input (up to a NUL) is a DOS
// path, taken from the working directory C:\MAIN; drive C: is one
// directory of a small tree, D: another, and a directory beside them stands
// for the rest of the host. An input that begins with "~/" is a host path
// into the tree ("~" stands for the tree's own directory). Whatever the DOS
// path, every way of translating it names a place inside the host directory
// of its drive (DOS keeps ".." at a drive's root there). A host path that
// exists names the same file. And each leading part of a path that exists
// as written is kept as written: a path that exists names itself, not a
// twin that differs only in case.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/dos/dos_path.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

std::string drive_c, drive_d, started_in;

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    started_in = fs::current_path().string();
    drive_c = fuzz_directory + "/c";
    drive_d = fuzz_directory + "/d";
    // Twins that differ only in case, a file in each, and the rest of the
    // host beside the drives.
    for (const char* dir : {"c/main", "c/MAIN", "c/Main/NODE1", "c/nwork", "d/Data", "d/data", "outside"})
        fs::create_directories(fuzz_directory + "/" + dir);
    for (const char* file : {"c/main/users.dat", "c/MAIN/USERS.DAT", "c/nwork/DOORS.TMP", "d/Data/file"})
        fuzz_write_file(fuzz_directory + "/" + file, reinterpret_cast<const uint8_t*>("x"), 1);
    char name[] = "DOOR_DRIVE_X";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        name[sizeof name - 2] = letter;
        unsetenv(name);
    }
    setenv("DOOR_DRIVE_C", drive_c.c_str(), 1);
    setenv("DOOR_DRIVE_D", drive_d.c_str(), 1);
}

// The length of the path's drive ("X:"): 0 for none, and for a host path.
size_t drive_length(const std::string& path)
{
    return path.size() >= 2 && path[0] != '/' && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) ? 2 : 0;
}

// The drive a DOS path names: its letter, or C: (the current drive); a
// host path has the host's root.
std::string root_of(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return "/";
    if (drive_length(path) == 2)
        return (path[0] | 0x20) == 'd' ? drive_d : (path[0] | 0x20) == 'c' ? drive_c : std::string();
    return drive_c;
}

// The host path against the working directory, with "." and ".." taken
// out as the host would take them (the tree holds no links).
fs::path placed(const std::string& host) { return (fs::path(drive_c) / "main" / host).lexically_normal(); }

// Whether the path's components begin with all of the prefix's.
bool starts_with(const fs::path& path, const fs::path& prefix)
{
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        if (q->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *q) return false;
    }
    return true;
}

bool inside(const fs::path& path, const std::string& root) { return starts_with(path, fs::path(root).lexically_normal()); }

// The path's components as written (both separators), after its drive.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = drive_length(path);
    std::string part;
    for (; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '\\' || path[at] == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += path[at];
        }
    }
    return parts;
}

// Each leading part of a path without "." or ".." that exists as written is
// kept as written.
void check_written_parts_kept(const std::string& path, const std::string& host)
{
    const std::vector<std::string> parts = components(path);
    for (const std::string& part : parts)
        if (part == "." || part == "..") return;
    const size_t after_drive = drive_length(path);
    const bool absolute = after_drive < path.size() && (path[after_drive] == '\\' || path[after_drive] == '/');
    const bool other_drive = drive_length(path) == 2 && (path[0] | 0x20) == 'd';
    fs::path written = absolute || other_drive ? fs::path(root_of(path)) : fs::path(drive_c) / "main";
    struct stat st {};
    for (const std::string& part : parts) {
        if (lstat((written / part).c_str(), &st) != 0) break;
        written /= part;
    }
    if (!starts_with(placed(host), written.lexically_normal()))
        fuzz_fail("a part that exists as written was not kept: " + path + " gave " + host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    std::string path(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (path.rfind("~/", 0) == 0) path = fuzz_directory + path.substr(1);
    if (path.empty()) return 0;
    if (chdir((drive_c + "/main").c_str()) != 0) std::abort();
    const std::string root = root_of(path);

    std::string host;
    struct stat st {};
    using Translate = bool (*)(const char*, std::string&);
    const Translate ways[] = {dos_host_path, dos_host_path_as_written, dos_host_path_by_case};
    for (Translate way : ways) {
        const bool mapped = way(path.c_str(), host);
        if (mapped != !root.empty()) fuzz_fail("a drive mapped or not, wrongly: " + path);
        if (mapped && !inside(placed(host), root)) fuzz_fail("outside its drive: " + path + " gave " + host);
    }
    const int found = dos_host_path_lookup(path.c_str(), host, &st);
    if ((found < 0) != root.empty()) fuzz_fail("a drive mapped or not, wrongly: " + path);
    if (found >= 0 && !inside(placed(host), root)) fuzz_fail("outside its drive: " + path + " gave " + host);
    if (found >= 0) check_written_parts_kept(path, host);
    struct stat as_given {};
    if (path[0] == '/' && stat(path.c_str(), &as_given) == 0 &&
        (found != 1 || st.st_dev != as_given.st_dev || st.st_ino != as_given.st_ino))
        fuzz_fail("a host path that exists names another file: " + path + " gave " + host);
    if (chdir(started_in.c_str()) != 0) std::abort();
    return 0;
}
