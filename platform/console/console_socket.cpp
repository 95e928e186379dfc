// The console socket: a listening Unix socket that joins the idle wait as a
// source, and an idle device whose service, before and after each wait,
// takes what the wait found: new clients (checked by their credentials),
// the keys of the client holding the keyboard, and clients that left; and
// sends every client what changed on the local screen since it was last
// sent. With nobody attached the service looks only at what the wait
// already knows, so it makes no system call.
#include "platform/console/console_socket.h"

#include "platform/host/clock.h"
#include "platform/console/console_protocol.h"
#include "platform/console/console_settings.h"
#include "platform/host/fatal_signal.h"
#include "platform/host/fixed_text.h"
#include "platform/host/idle.h"
#include "platform/console/keyboard.h"
#include "platform/pc/video.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk {

namespace {

constexpr int most_clients = 8;
// How long a client may take to hand its terminal to a child program.
constexpr int pause_answer_ms = 3000;
constexpr const char* shared_directory = "/run/vesk";

struct Client {
    int fd = -1;
    bool version_seen = false;
    std::string inbox;  // a message not yet whole
    int terminal = -1;  // the terminal it sent, for a child program of the sysop's
    bool paused = false;  // it has answered a pause
};

struct SocketState {
    int listen_fd = -1;
    std::vector<Client> clients;  // the first holds the keyboard
    uint8_t sent[video_page_bytes] = {};  // the screen as every client has it
    ConsoleCursor sent_cursor;
    bool group_set = false;
    gid_t group = 0;
    uint16_t node = 0;
    std::string caller;
    int paused_fd = -1;  // the client whose terminal a child program has
    bool listening = false;  // the listening socket is in the idle wait
};

SocketState state;

// The path, kept where the fatal-signal handler can unlink it.
char socket_path[sizeof(sockaddr_un::sun_path)] = {};

void unlink_on_fatal_signal()
{
    if (socket_path[0]) unlink(socket_path);
}

ConsoleCursor door_cursor()
{
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    if (!video_cursor_shown() || row < 0 || row >= video_rows || column < 0 || column >= video_columns)
        return ConsoleCursor{};
    return ConsoleCursor{static_cast<uint8_t>(row), static_cast<uint8_t>(column), true};
}

bool same(ConsoleCursor a, ConsoleCursor b)
{
    return a.row == b.row && a.column == b.column && a.shown == b.shown;
}

// Sends without waiting; a client that cannot take the whole message has
// stopped reading (or left), and is of no more use.
bool send_all(int fd, const std::string& bytes)
{
    ssize_t n;
    do {
        n = send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes.size());
}

void drop_client(size_t index)
{
    Client& client = state.clients[index];
    idle_remove_source(client.fd);
    close(client.fd);
    if (client.terminal >= 0) close(client.terminal);
    state.clients.erase(state.clients.begin() + static_cast<long>(index));
    if (!state.listening && state.listen_fd >= 0) {
        idle_add_source(state.listen_fd);
        state.listening = true;
    }
    if (index == 0 && !state.clients.empty()) {
        std::string out;
        console_put_keyboard(out, true);
        if (!send_all(state.clients[0].fd, out)) drop_client(0);
    }
}

// Sends every client the same bytes; drops those that cannot take them.
void broadcast(const std::string& bytes)
{
    for (size_t i = state.clients.size(); i-- > 0;)
        if (!send_all(state.clients[i].fd, bytes)) drop_client(i);
}

// Brings every client to the screen as it is now.
void send_changes()
{
    if (state.clients.empty()) return;
    const uint8_t* now = video_memory();
    const ConsoleCursor cursor = door_cursor();
    std::string out;
    console_put_changes(out, state.sent, now);
    if (!same(cursor, state.sent_cursor)) console_put_cursor(out, cursor);
    std::memcpy(state.sent, now, video_page_bytes);
    state.sent_cursor = cursor;
    if (!out.empty()) broadcast(out);
}

bool peer_allowed(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    if (peer.uid == 0 || peer.uid == geteuid()) return true;
    if (!state.group_set) return false;
    if (peer.gid == state.group) return true;
    gid_t groups[256];
    length = sizeof groups;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups, &length) != 0) return false;
    for (size_t i = 0; i < length / sizeof(gid_t); ++i)
        if (groups[i] == state.group) return true;
    return false;
}

void refuse(int fd, uint8_t reason)
{
    std::string out(1, static_cast<char>(console_protocol_version));
    console_put_refused(out, reason);
    send_all(fd, out);
    close(fd);
}

void take_client(int fd)
{
    if (!peer_allowed(fd)) return refuse(fd, console_refused_user);
    if (state.clients.size() >= most_clients) return refuse(fd, console_refused_full);
    // The others first catch up, so that from here all have the same screen.
    if (state.clients.empty()) {
        std::memcpy(state.sent, video_memory(), video_page_bytes);
        state.sent_cursor = door_cursor();
    } else {
        send_changes();
    }
    std::string out(1, static_cast<char>(console_protocol_version));
    console_put_node(out, state.node, state.caller.c_str());
    console_put_keyboard(out, state.clients.empty());
    console_put_screen(out, state.sent, state.sent_cursor);
    if (!send_all(fd, out)) {
        close(fd);
        return;
    }
    state.clients.push_back(Client{fd, false, {}});
    idle_add_source(fd);
}

void accept_clients()
{
    for (;;) {
        int fd = accept4(state.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors, the waiting client would wake every wait:
            // the socket leaves the wait until a client leaves.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                idle_remove_source(state.listen_fd);
                state.listening = false;
            }
            return;
        }
        take_client(fd);
    }
}

// Receives bytes and the descriptors that came with them: the first
// terminal that comes with the version byte is kept, any other is closed.
ssize_t receive(Client& client, uint8_t* buffer, size_t size)
{
    iovec part{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = recvmsg(client.fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (!client.version_seen && client.terminal < 0 && isatty(fd)) client.terminal = fd;
            else close(fd);
        }
    }
    return n;
}

// Reads what a client sent; its keys go to the keyboard while it holds it.
// False when the client has left or broke the protocol.
bool read_client(size_t index, bool& keys)
{
    Client& client = state.clients[index];
    for (;;) {
        uint8_t buffer[512];
        ssize_t n = receive(client, buffer, sizeof buffer);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0) return false;
        size_t at = 0;
        if (!client.version_seen) {
            if (buffer[0] != console_protocol_version) return false;
            client.version_seen = true;
            at = 1;
        }
        client.inbox.append(reinterpret_cast<const char*>(buffer + at), static_cast<size_t>(n) - at);
        const auto* data = reinterpret_cast<const uint8_t*>(client.inbox.data());
        size_t taken = 0;
        ConsoleMessage message;
        for (;;) {
            long used = console_parse_from_client(data + taken, client.inbox.size() - taken, message);
            if (used < 0) return false;
            if (used == 0) break;
            taken += static_cast<size_t>(used);
            if (message.type == ConsoleMessageType::pause) {
                client.paused = true;
            } else if (index == 0) {
                keyboard_push_key(message.number);
                keys = true;
            }
        }
        client.inbox.erase(0, taken);
    }
}

bool serve()
{
    if (state.listen_fd < 0) return false;
    if (state.listening && idle_seen(state.listen_fd) != 0) {
        idle_forget(state.listen_fd);
        accept_clients();
    }
    // In order of attaching: when the holder has left, the next one's keys
    // that came after are already its own.
    bool keys = false;
    for (size_t i = 0; i < state.clients.size();) {
        const int fd = state.clients[i].fd;
        if (idle_seen(fd) != 0) {
            idle_forget(fd);
            if (!read_client(i, keys)) {
                drop_client(i);
                continue;
            }
        }
        ++i;
    }
    send_changes();
    return keys;
}

int no_write_fd() { return -1; }

const IdleDevice socket_device = {serve, no_write_fd};

// A runtime directory the door may put its socket in: its own or root's,
// and writable by nobody else, so that no other user can put a socket of
// their own in its place for a sysop to attach to.
bool usable_directory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// /run/vesk, made when missing: for the door's user only, or with the
// group named to attach (which must reach the socket in it). An earlier
// door has mostly made it already, which one look tells.
bool make_shared_directory()
{
    if (usable_directory(shared_directory)) return true;
    if (mkdir(shared_directory, state.group_set ? 0750 : 0700) == 0 && state.group_set &&
        chown(shared_directory, static_cast<uid_t>(-1), state.group) != 0)
        rmdir(shared_directory);
    return usable_directory(shared_directory);
}

std::string default_path(int node)
{
    const std::string name = console_socket_file_name(node);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && usable_directory(runtime)) return std::string(runtime) + "/" + name;
    if (make_shared_directory()) return std::string(shared_directory) + "/" + name;
    char here[4096];
    if (getcwd(here, sizeof here)) return std::string(here) + "/" + name;
    return name;
}

// A socket at the path that no door listens on any more.
bool stale_socket(const char* path)
{
    struct stat st {};
    if (lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    text_copy(address.sun_path, path);
    bool stale = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                 errno == ECONNREFUSED;
    close(probe);
    return stale;
}

bool read_group_setting()
{
    const ConsoleGroupSetting setting = console_group_setting(std::getenv("DOOR_CONSOLE_GROUP"));
    state.group_set = setting.set;
    state.group = setting.group;
    return setting.usable;
}

int listen_at(const std::string& path)
{
    if (path.size() >= sizeof socket_path) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    text_copy(address.sun_path, path.c_str());
    auto bind_now = [&] {
        // Made 0600 from the start, so that nobody else connects before the
        // mode is set.
        mode_t old = umask(0177);
        int result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        umask(old);
        return result == 0;
    };
    bool bound = bind_now();
    if (!bound && errno == EADDRINUSE && stale_socket(path.c_str()) && unlink(path.c_str()) == 0)
        bound = bind_now();
    if (!bound) {
        close(fd);
        return -1;
    }
    if (state.group_set &&
        (chown(path.c_str(), static_cast<uid_t>(-1), state.group) != 0 || chmod(path.c_str(), 0660) != 0)) {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    if (listen(fd, most_clients) != 0) {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string console_socket_file_name(int node) { return "vesk-node" + std::to_string(node) + ".sock"; }

std::vector<std::string> console_socket_directories()
{
    std::vector<std::string> directories;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') directories.push_back(runtime);
    directories.push_back(shared_directory);
    return directories;
}

bool console_socket_open(int node, const char* caller)
{
    if (state.listen_fd >= 0) return true;
    const char* setting = std::getenv("DOOR_CONSOLE_SOCKET");
    const ConsoleSetting place = console_place_setting(setting);
    if (place.place == ConsolePlace::none) return false;
    if (!read_group_setting()) return false;
    std::string path = place.name;
    if (place.place == ConsolePlace::automatic) {
        path = default_path(node);
    } else if (path[0] != '/') {
        char here[4096];
        path = std::string(getcwd(here, sizeof here) ? here : ".") + "/" + path;
    }
    int fd = listen_at(path);
    if (fd < 0) return false;
    state.listen_fd = fd;
    state.node = static_cast<uint16_t>(node);
    state.caller = caller ? caller : "";
    text_copy(socket_path, path.c_str());
    fatal_signal_add_restorer(unlink_on_fatal_signal);
    static bool exit_registered = false;
    if (!exit_registered) {
        std::atexit(console_socket_close);
        exit_registered = true;
    }
    idle_add_source(fd);
    state.listening = true;
    idle_add_device(&socket_device);
    video_add_bell(console_socket_bell);
    return true;
}

void console_socket_close()
{
    if (state.listen_fd < 0) return;
    if (!state.clients.empty()) {
        send_changes();
        std::string out;
        console_put_end(out);
        broadcast(out);
    }
    while (!state.clients.empty()) drop_client(state.clients.size() - 1);
    idle_remove_device(&socket_device);
    video_remove_bell(console_socket_bell);
    idle_remove_source(state.listen_fd);
    close(state.listen_fd);
    state.listen_fd = -1;
    state.listening = false;
    unlink(socket_path);
    socket_path[0] = '\0';
}

const char* console_socket_path() { return socket_path; }

int console_socket_clients() { return static_cast<int>(state.clients.size()); }

int console_socket_terminal_fd() { return state.clients.empty() ? -1 : state.clients[0].terminal; }

void console_socket_suspend()
{
    if (state.clients.empty() || state.clients[0].terminal < 0) return;
    send_changes();
    if (state.clients.empty()) return;
    std::string out;
    console_put_pause(out);
    if (!send_all(state.clients[0].fd, out)) {
        drop_client(0);
        return;
    }
    // The child starts once the client has let go of its terminal, or
    // after a few seconds without an answer.
    const int fd = state.clients[0].fd;
    state.clients[0].paused = false;
    state.paused_fd = fd;
    const int64_t until = clock_instance().steady_ms() + pause_answer_ms;
    bool keys = false;
    while (!state.clients.empty() && state.clients[0].fd == fd && !state.clients[0].paused) {
        const int64_t left = until - clock_instance().steady_ms();
        if (left <= 0) break;
        clock_instance().wait_readable(&fd, 1, static_cast<int>(left));
        if (!read_client(0, keys)) drop_client(0);
    }
}

void console_socket_resume()
{
    if (state.paused_fd < 0) return;
    for (const Client& client : state.clients)
        if (client.fd == state.paused_fd) {
            std::string out;
            console_put_resume(out);
            send_all(client.fd, out);
        }
    state.paused_fd = -1;
}

void console_socket_bell()
{
    if (state.clients.empty()) return;
    send_changes();
    std::string out;
    console_put_bell(out);
    broadcast(out);
}

}  // namespace vesk
