// Fuzz target of DOOR_CONSOLE_SOCKET (with DOOR_CONSOLE_GROUP): where the
// door's console socket is made. The input is what lies at the socket's
// path first (nothing, a file, a socket no door listens on, a live one, a
// directory, a link to a file elsewhere: a byte), the group (unset, this
// process's group by number or by name, a group that is not there: a
// byte), then the setting up to a NUL: "auto", "none", a relative path
// (from a work directory, the working directory while it runs, holding a directory "sub") or an absolute one
// (put under the work directory; a path with a ".." part is not tried).
// - "none", and a group that is not there, open nothing;
// - an open socket lies at exactly the path the setting names (auto: the
//   runtime directory's vesk-node7.sock), whole, a socket of mode 0600,
//   or 0660 in the group named, that a client reaches; closing removes it;
// - a file, a directory, a link or a live door's socket at the path is
//   never removed or replaced, and the file a link points at never changes;
// - nothing else in the work and runtime directories changes.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/console/console_socket.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

std::string work, run, victim, start_directory;
const std::string victim_bytes = "the file a link points at";




// A socket bound at the path: listening (a live door's) or closed at once
// (a dead door's); the listening descriptor, or -1.
int bind_at(const std::string& path, bool live)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !live || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool reachable(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

bool climbs(const std::string& name)
{
    return name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos ||
           (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0);
}

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    start_directory = fs::current_path().string();
    work = fuzz_directory + "/work";
    run = fuzz_directory + "/run";
    victim = fuzz_directory + "/victim";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    if (size < 2) return 0;
    std::string setting(reinterpret_cast<const char*>(data + 2), size - 2);
    setting = setting.substr(0, setting.find('\0'));
    if (climbs(setting) || (setting[0] == '/' && climbs(setting.substr(1)))) return 0;
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work + "/sub");
    for (const auto& entry : fs::directory_iterator(run, ignored)) fs::remove_all(entry.path(), ignored);
    if (chdir(work.c_str()) != 0) fuzz_fail("the work directory");
    fuzz_write_file(victim, reinterpret_cast<const uint8_t*>(victim_bytes.data()), victim_bytes.size());

    if (!setting.empty() && setting[0] == '/') setting = work + setting;
    std::string path = setting;
    if (setting.empty() || setting == "auto") path = run + "/vesk-node7.sock";
    else if (setting[0] != '/') path = work + "/" + setting;
    setenv("DOOR_CONSOLE_SOCKET", setting.c_str(), 1);

    int live = -1;
    const uint8_t before_kind = data[0] % 6;
    switch (before_kind) {
    case 1: fuzz_write_file(path, reinterpret_cast<const uint8_t*>("old"), 3); break;
    case 2: bind_at(path, false); break;
    case 3: live = bind_at(path, true); break;
    case 4: mkdir(path.c_str(), 0755); break;
    case 5: symlink(victim.c_str(), path.c_str()); break;
    default: break;
    }
    const group* own = getgrgid(getegid());
    const uint8_t group_kind = data[1] % 4;
    switch (group_kind) {
    case 0: unsetenv("DOOR_CONSOLE_GROUP"); break;
    case 1: setenv("DOOR_CONSOLE_GROUP", std::to_string(getegid()).c_str(), 1); break;
    case 2: setenv("DOOR_CONSOLE_GROUP", own ? own->gr_name : "", 1); break;
    default: setenv("DOOR_CONSOLE_GROUP", "no-such-group-here", 1); break;
    }
    const bool grouped = group_kind == 1 || (group_kind == 2 && own);

    const std::map<std::string, std::string> before = fuzz_snapshot({work, run});
    const std::string at_path = fuzz_what_is_at(path);
    const bool opened = console_socket_open(7, "Jane Caller");
    const std::string opened_path = console_socket_path();
    const std::string now_at_path = fuzz_what_is_at(path);
    struct stat st {};
    const bool stat_done = lstat(path.c_str(), &st) == 0;
    const bool reached = opened && reachable(path);
    console_socket_close();
    if (live >= 0) close(live);
    const std::map<std::string, std::string> after = fuzz_snapshot({work, run});
    // The fuzzer reads its inputs by paths that may be relative.
    if (chdir(start_directory.c_str()) != 0) fuzz_fail("the starting directory");

    if (fuzz_read_file(victim) != victim_bytes) fuzz_fail("the file a link points at changed");
    if (opened && (setting == "none" || group_kind == 3)) fuzz_fail("a socket opened that the settings refuse");
    if (opened) {
        if (opened_path != path) fuzz_fail("the socket is at " + opened_path + ", not " + path);
        if (now_at_path != "socket" || !stat_done) fuzz_fail("no socket at the path");
        if ((st.st_mode & 0777) != (grouped ? 0660u : 0600u)) fuzz_fail("the socket's mode");
        if (grouped && st.st_gid != getegid()) fuzz_fail("the socket's group");
        if (!reached) fuzz_fail("a client does not reach the socket");
        if (before_kind != 0 && before_kind != 2) fuzz_fail("a socket replaced what lay at the path: " + at_path);
        if (!fuzz_what_is_at(path).empty()) fuzz_fail("closing left the socket");
    } else if (fuzz_what_is_at(path) != at_path && !(before_kind == 2 && fuzz_what_is_at(path).empty())) {
        fuzz_fail("a socket that did not open changed what lay at the path");
    }
    std::map<std::string, std::string> others_before = before, others_after = after;
    for (auto* entries : {&others_before, &others_after}) entries->erase(fs::path(path).lexically_normal().string());
    if (others_before != others_after) fuzz_fail("an entry other than the socket's changed");
    return 0;
}
