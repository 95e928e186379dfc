// The attach client: finds the socket (a node number looked up in the
// runtime directories and the working directory, or a path), checks the
// door's greeting, then runs one loop: the door's messages keep a copy of
// its screen (the view) that the presenter draws, and the terminal's bytes become keys
// through the console's own key decoder.
#include "app/attach.h"

#include "app/attach_view.h"

#include "vesk/console.h"
#include "vesk/host.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vesk {

namespace {

// How long a door may take to greet a client.
constexpr int greeting_ms = 5000;

const char usage[] =
    "Usage: vesk attach [NODE | SOCKET]\n"
    "       vesk attach --list\n"
    "\n"
    "Attaches this terminal to the sysop's console of a running door: its local\n"
    "screen is drawn here and the keys typed here are the sysop's keys (Alt-C\n"
    "chat, Alt-J shell, Alt-H hang up, F1-F10, Up and Down, ...). Ctrl-] detaches;\n"
    "the door goes on. The first console attached holds the keyboard, others watch.\n"
    "NODE is a node number, whose socket vesk-nodeNODE.sock is looked for in\n"
    "$XDG_RUNTIME_DIR, /run/vesk and the working directory; SOCKET is a path.\n"
    "Without either, attaches to the one node running, or lists them.\n";

int connect_to(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool send_bytes(int fd, const std::string& bytes)
{
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads from the door until the view has what done asks, the door ends the
// connection, or the deadline passes.
bool read_until(int fd, DoorView& view, std::string& inbox, bool (*done)(const DoorView&))
{
    const int64_t deadline = clock_instance().steady_ms() + greeting_ms;
    while (!done(view) && !view.broken && !view.ended) {
        const int64_t left = deadline - clock_instance().steady_ms();
        if (left <= 0) return false;
        clock_instance().wait_readable(&fd, 1, static_cast<int>(left));
        char buffer[8192];
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        attach_take_bytes(view, inbox, buffer, static_cast<size_t>(n));
    }
    return done(view);
}

std::vector<std::string> search_directories()
{
    std::vector<std::string> directories = console_socket_directories();
    char here[4096];
    if (getcwd(here, sizeof here)) directories.push_back(here);
    return directories;
}

// True when the door behind fd runs as this user or as root.
bool door_is_own_or_root(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid() || peer.uid == 0;
}

// A socket in one of the runtime directories, which the door side only uses
// when nobody else may write them, is a door's. One found anywhere else (the
// working directory) may be a stranger's, who would get the sysop's keys:
// it counts only when its door runs as this user or as root.
bool found_socket_usable(const std::string& directory, const std::string& path)
{
    for (const std::string& runtime : console_socket_directories())
        if (runtime == directory) return true;
    int fd = connect_to(path);
    if (fd < 0) return true;  // a dead door's socket: reported as such later
    const bool usable = door_is_own_or_root(fd);
    close(fd);
    return usable;
}

bool is_socket(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The sockets of every node in the directories searched, each path once.
std::vector<std::string> node_sockets()
{
    std::vector<std::string> found;
    for (const std::string& directory : search_directories()) {
        DIR* dir = opendir(directory.c_str());
        if (!dir) continue;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("vesk-node", 0) != 0 || name.size() < 15 ||
                name.compare(name.size() - 5, 5, ".sock") != 0)
                continue;
            std::string path = directory + "/" + name;
            bool seen = false;
            for (const std::string& other : found) seen = seen || other == path;
            if (!seen && is_socket(path) && found_socket_usable(directory, path)) found.push_back(path);
        }
        closedir(dir);
    }
    return found;
}

bool all_digits(const char* text)
{
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The node the digits write; -1 past the last node a door can run on.
long node_number(const char* digits)
{
    long node = 0;
    for (const char* p = digits; *p; ++p) {
        node = node * 10 + (*p - '0');
        if (node > attach_last_node) return -1;
    }
    return node;
}

const char* refusal_text(int reason)
{
    switch (reason) {
    case console_refused_user: return "this user may not attach to it";
    case console_refused_full: return "as many consoles as it takes are attached";
    default: return "it refused";
    }
}

struct Greeting {
    int fd = -1;
    DoorView view;
    std::string inbox;
    bool live = false;  // a door answered
};

// Sends the version byte, with the terminal when one is given.
bool send_version(int fd, int terminal)
{
    char version = static_cast<char>(console_protocol_version);
    iovec part{&version, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    if (terminal >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &terminal, sizeof terminal);
    }
    return sendmsg(fd, &header, MSG_NOSIGNAL) == 1;
}

// Connects and reads the greeting (or the refusal); an attaching client
// sends its terminal along.
// A caller's name as the sysop's terminal may show it: the name comes from
// the drop file, and control bytes in it would be terminal commands.
std::string shown_text(const std::string& text)
{
    std::string shown;
    for (unsigned char c : text) shown += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return shown;
}

Greeting greet(const std::string& path, int terminal = -1)
{
    Greeting g;
    g.fd = connect_to(path);
    if (g.fd < 0) return g;
    g.live = true;
    // A door that refuses may close before the version byte is sent: what
    // it said is still there to read.
    send_version(g.fd, terminal);
    read_until(g.fd, g.view, g.inbox, [](const DoorView& v) { return v.greeted && v.screen_seen; });
    return g;
}

int list_nodes()
{
    int shown = 0;
    for (const std::string& path : node_sockets()) {
        Greeting g = greet(path);
        if (g.fd >= 0) close(g.fd);
        if (!g.live) continue;  // a socket a door left when it died
        if (shown++ == 0) std::printf("%-5s %-35s %s\n", "NODE", "CALLER", "SOCKET");
        if (g.view.refused)
            std::printf("%-5s %-35s %s\n", "?",
                        g.view.refused == console_refused_user ? "(not permitted)" : "(refused)", path.c_str());
        else if (g.view.greeted)
            std::printf("%-5u %-35s %s\n", unsigned{g.view.node}, shown_text(g.view.caller).c_str(), path.c_str());
        else
            std::printf("%-5s %-35s %s\n", "?", "(no answer)", path.c_str());
    }
    if (shown == 0) std::printf("No node offers its console.\n");
    return 0;
}

// The socket the argument names; "" with a message when there is none.
std::string find_socket(const char* argument)
{
    if (!argument) {
        std::vector<std::string> sockets;
        for (const std::string& path : node_sockets()) {
            int fd = connect_to(path);
            if (fd < 0) continue;
            close(fd);
            sockets.push_back(path);
        }
        if (sockets.size() == 1) return sockets[0];
        if (sockets.empty()) std::fprintf(stderr, "vesk attach: no node offers its console\n");
        else {
            std::fprintf(stderr, "vesk attach: several nodes run; name one:\n");
            list_nodes();
        }
        return "";
    }
    if (!all_digits(argument)) return argument;
    const long node = node_number(argument);
    if (node < 0) {
        std::fprintf(stderr, "vesk attach: there is no node %.40s%s (nodes are 0 to %d)\n", argument,
                     std::strlen(argument) > 40 ? "..." : "", attach_last_node);
        return "";
    }
    const std::string name = console_socket_file_name(int(node));
    for (const std::string& directory : search_directories())
        if (is_socket(directory + "/" + name) && found_socket_usable(directory, directory + "/" + name))
            return directory + "/" + name;
    std::fprintf(stderr, "vesk attach: node %s offers no console (no %s found)\n", argument, name.c_str());
    return "";
}

void draw(DoorView& view)
{
    ScreenImage image{view.cells, view.cursor.row, view.cursor.column, view.cursor.shown};
    presenter_draw(image);
    if (view.bell) presenter_bell();
    view.bell = false;
}

enum class Ending { detached, door_ended, lost };

// Lets go of the terminal for a child program of the door (its interrupt
// and quit keys are then the child's business), or takes it back.
bool hand_over(int fd, bool pause)
{
    static struct sigaction old_int {}, old_quit {};
    if (pause) {
        if (presenter_suspended()) return true;
        presenter_suspend();
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);
        std::string out;
        console_put_pause(out);
        return send_bytes(fd, out);
    }
    if (!presenter_suspended()) return true;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    presenter_resume();
    return true;
}

// The loop of an attached console, until Ctrl-], the door's end or a lost
// connection.
Ending run_console(int fd, DoorView& view, std::string& inbox)
{
    KeyDecoder decoder;
    int64_t last_key_byte = clock_instance().steady_ms();
    // A resize is let in only while the loop waits, so that one coming
    // while it draws still ends the next wait.
    sigset_t winch, waiting;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &waiting);
    sigdelset(&waiting, SIGWINCH);
    draw(view);
    for (;;) {
        if (view.ended) return Ending::door_ended;
        if (view.broken) return Ending::lost;
        // While a child program of the door has the terminal, only the
        // door is listened to.
        const int fds[2] = {fd, presenter_suspended() ? -1 : 0};
        const short events[2] = {POLLIN, POLLIN};
        short revents[2] = {};
        // A sequence left open waits only for the quiet time that ends it.
        const bool partial = key_decoder_partial(decoder) || decoder.after_cr;
        if (!clock_instance().wait_events_masked(fds, events, 2, partial ? keyboard_quiet_ms : -1,
                                                 waiting, revents))
            return Ending::lost;
        std::vector<uint16_t> keys;
        if (revents[1] & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t bytes[512];
            ssize_t n = read(0, bytes, sizeof bytes);
            if (n <= 0 && !(n < 0 && errno == EINTR)) return Ending::detached;  // the terminal went away
            if (n > 0) {
                key_decoder_feed(decoder, bytes, static_cast<size_t>(n), keys);
                last_key_byte = clock_instance().steady_ms();
            }
        } else if (clock_instance().steady_ms() - last_key_byte >= keyboard_quiet_ms) {
            key_decoder_finish(decoder, keys);
        }
        std::string out;
        for (uint16_t key : keys) {
            if (key == bios_key_ctrl_right_bracket) {
                if (!out.empty()) send_bytes(fd, out);
                return Ending::detached;
            }
            // The door takes them only from the client holding the keyboard.
            console_put_key(out, key);
        }
        if (!out.empty() && !send_bytes(fd, out)) return Ending::lost;
        if (revents[0] & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EINTR)) return view.ended ? Ending::door_ended : Ending::lost;
            if (n > 0) attach_take_bytes(view, inbox, buffer, static_cast<size_t>(n));
            while (view.handover_due) {
                view.handover_due = false;
                if (!hand_over(fd, view.handover == ConsoleMessageType::pause)) return Ending::lost;
                attach_take_bytes(view, inbox, nullptr, 0);
            }
        }
        draw(view);
    }
}

int attach(const char* argument)
{
    const std::string path = find_socket(argument);
    if (path.empty()) return 1;
    if (!isatty(0)) {
        std::fprintf(stderr, "vesk attach: standard input is not a terminal\n");
        return 1;
    }
    Greeting g = greet(path, 0);
    if (g.fd < 0) {
        std::fprintf(stderr, "vesk attach: cannot connect to %s: %s\n", path.c_str(),
                     g.live ? "no greeting" : std::strerror(errno));
        return 1;
    }
    if (g.view.refused) {
        std::fprintf(stderr, "vesk attach: the door at %s refused: %s\n", path.c_str(), refusal_text(g.view.refused));
        close(g.fd);
        return 1;
    }
    if (!g.view.greeted || !g.view.screen_seen) {
        std::fprintf(stderr, "vesk attach: %s did not answer as a door's console\n", path.c_str());
        close(g.fd);
        return 1;
    }
    if (!presenter_open(0)) {
        std::fprintf(stderr, "vesk attach: cannot use this terminal\n");
        close(g.fd);
        return 1;
    }
    Ending ending = run_console(g.fd, g.view, g.inbox);
    presenter_close();
    close(g.fd);
    switch (ending) {
    case Ending::detached: std::printf("Detached from node %u.\n", unsigned{g.view.node}); return 0;
    case Ending::door_ended: std::printf("The door on node %u has ended.\n", unsigned{g.view.node}); return 0;
    case Ending::lost: break;
    }
    std::fprintf(stderr, "vesk attach: the connection to node %u was lost\n", unsigned{g.view.node});
    return 1;
}

}  // namespace

int attach_main(int argc, char** argv)
{
    const char* argument = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--list") == 0) return list_nodes();
        if (argument || argv[i][0] == '-' || argv[i][0] == '\0') {
            std::fputs(usage, stderr);
            return 2;
        }
        argument = argv[i];
    }
    return attach(argument);
}

}  // namespace vesk
