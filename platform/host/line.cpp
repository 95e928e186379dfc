// The caller's line on Linux: standard input and output, an inherited
// descriptor, a telnet socket, or a serial device, as DOOR_LINE says.
#include "platform/host/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/ascii_text.h"
#include "platform/host/charset.h"
#include "platform/host/clock.h"
#include "platform/host/fatal_signal.h"
#include "platform/host/idle.h"
#include "platform/host/process.h"
#include "platform/host/telnet.h"
#include "platform/host/terminal_mode.h"

namespace vesk {

namespace {

enum class Transport { none, stdio, descriptor, telnet, device };

struct Line {
    Transport transport = Transport::none;
    int in = -1;
    int out = -1;
    bool owns_descriptor = false;  // a device the line opened itself
    bool serial_device = false;    // has modem lines (DTR, DCD)
    bool hung_up = false;
    bool input_held = false;  // the input does not wake the idle wait
    bool out_socket = false;  // sent to with send(), never waiting
    bool out_blocks = false;  // written only after poll says there is room
    bool owns_out = false;    // out is a descriptor of the line's own
    bool dcd = true;          // a serial device's carrier, as last asked
    int64_t dcd_asked_ms = -1;
    int64_t wrote_ms = -1;    // when bytes were last written; -1: the queue is empty since
    bool raw_mode_set = false;
    termios saved_mode{};
    TelnetFilter telnet;
    std::string received;  // data bytes taken from the descriptor, not yet read
    // The caller's bytes as the line carries them (translated), gathered
    // across calls and handed to the descriptor in blocks.
    std::string gathered;
    int64_t gathered_since_ms = 0;  // when the oldest gathered byte came
    int calls_unlooked = 0;         // writes since the age was last looked at
    size_t block = 0;               // what the line takes in one hand-over
    bool utf8 = false;         // the caller's terminal speaks UTF-8
    Utf8Encoder encoder;
    Utf8Decoder decoder;
    int64_t stalled_since = -1;  // when a write without waiting last found no room
};

Line line;
bool restore_registered = false;

void restore_mode()
{
    if (line.raw_mode_set) {
        terminal_set_mode(line.in, TCSANOW, line.saved_mode);
        line.raw_mode_set = false;
    }
}

// The same, from a signal handler: only async-signal-safe calls.
void restore_on_fatal_signal()
{
    if (line.raw_mode_set) terminal_set_mode(line.in, TCSANOW, line.saved_mode);
}

// Puts a terminal in raw mode and keeps its mode for the close; a device the
// line opened also gets 8-N-1 with the receiver on, and with modem lines
// watches DCD. Anything but a terminal fails the first call and is left.
void set_raw(int fd, bool device = false)
{
    if (tcgetattr(fd, &line.saved_mode) != 0) return;
    termios raw = line.saved_mode;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (device) {
        raw.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
        raw.c_cflag |= CS8 | CREAD;
        if (line.serial_device) raw.c_cflag &= ~CLOCAL;  // watch DCD
    }
    if (terminal_set_mode(fd, TCSANOW, raw)) {
        line.raw_mode_set = true;
        if (!restore_registered) {
            restore_registered = true;
            host_atexit(restore_mode);
            fatal_signal_add_restorer(restore_on_fatal_signal);
        }
    }
}

// Why the last line_open failed, for the message that ends the door.
std::string open_error;

// The setting as NAME=value, and why it cannot be used.
bool fail_open(const std::string& setting, const std::string& why)
{
    open_error = "Cannot use " + setting + ": " + why;
    return false;
}

// The number of fd:N or telnet:N, -1 when it is no descriptor number.
int descriptor_number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535 || errno) return -1;
    return int(value);
}

bool has_modem_lines(int fd)
{
    int bits = 0;  // fails on anything but a terminal with modem lines
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

// The peer is gone: its descriptor no longer wakes the idle wait, which
// would otherwise return at once for ever on the hang-up.
void hang_up()
{
    if (!line.hung_up && line.in >= 0) idle_remove_source(line.in);
    line.hung_up = true;
    line.gathered.clear();
}

struct LineSpeed {
    uint32_t rate;
    speed_t code;
};
constexpr LineSpeed line_speeds[] = {
    {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// The bytes handed over at once: what a serial device carries in a quarter
// second at its speed (10 bits a byte), 16 KiB on anything else.
constexpr size_t fast_line_block = 16384;
size_t block_at(speed_t code)
{
    for (const LineSpeed& s : line_speeds)
        if (s.code == code) return std::max<size_t>(16, s.rate / 40);
    return fast_line_block;
}

// A caller who takes no byte for this long counts as gone: the door must not
// wait for ever on a line that never drains.
constexpr int64_t write_stall_limit_seconds = 300;
// What is handed over as the line drops or closes waits for a caller who
// takes nothing only this long: the session is ending.
constexpr int64_t drain_stall_limit_seconds = 3;
// A descriptor that blocks is written a piece at a time after it says it has
// room, so that it never blocks for long.
constexpr size_t write_piece = 256;

// Hands bytes to the line's descriptor without waiting: how many it took, 0
// when it has no room now, -1 when the peer is gone.
ssize_t offer(const char* bytes, size_t length)
{
    for (;;) {
        ssize_t n;
        if (line.out_socket) {
            n = ::send(line.out, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (line.out_blocks) {
            pollfd p{line.out, POLLOUT, 0};
            int ready = ::poll(&p, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
            if (ready <= 0) return 0;
            n = ::write(line.out, bytes, std::min(length, write_piece));
        } else {
            n = ::write(line.out, bytes, length);
        }
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;  // EPIPE, EIO: the peer is gone
    }
}

// Writes what the descriptor takes now; how many bytes. A peer that is gone
// takes everything (the bytes are lost with the caller).
size_t write_now(const char* bytes, size_t length)
{
    size_t done = 0;
    while (done < length && !line.hung_up) {
        ssize_t n = offer(bytes + done, length - done);
        if (n < 0) hang_up();
        if (n <= 0) break;
        done += size_t(n);
    }
    if (done > 0) line.wrote_ms = clock_instance().steady_coarse_ms();
    return line.hung_up ? length : done;
}

// Writes first; only when the line has no room does it wait for room, a tick
// at a time, and it gives up on a caller who takes nothing for the stall
// limit.
void write_all(const char* bytes, size_t length, int64_t stall_limit_seconds = write_stall_limit_seconds)
{
    int64_t refused_since = -1;
    while (length > 0 && !line.hung_up) {
        const size_t n = write_now(bytes, length);
        if (n > 0) {
            bytes += n;
            length -= n;
            refused_since = -1;
            continue;
        }
        // A session asked to end does not wait for a stalled caller.
        const int64_t now = clock_steady_seconds();
        if (refused_since < 0) refused_since = now;
        if (now - refused_since >= stall_limit_seconds || fatal_signal_pending()) {
            hang_up();
            break;
        }
        clock_instance().wait_writable(line.out, clock_tick_ms);
    }
}

// Gives the line an output descriptor that never blocks. A socket is sent to
// without waiting call by call; a terminal or pipe whose descriptor blocks is
// opened once more, non-blocking, so that the descriptor shared with the BBS
// keeps its mode. Where that fails, the line writes in pieces after asking.
void prepare_output()
{
    struct stat st {};
    if (fstat(line.out, &st) != 0) return;
    if (S_ISSOCK(st.st_mode)) {
        line.out_socket = true;
        return;
    }
    const int flags = fcntl(line.out, F_GETFL);
    if (S_ISREG(st.st_mode) || (flags >= 0 && (flags & O_NONBLOCK))) return;
    const std::string path = "/proc/self/fd/" + std::to_string(line.out);
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        line.out_blocks = true;
        return;
    }
    line.out = fd;
    line.owns_out = true;
}

// Sends a telnet answer after the bytes gathered before it.
void answer(const std::string& reply);

// Reads once what has arrived, as far as the last look at the descriptor
// (the idle wait's, or the line's own at most once a tick) says there is
// input or an end; an end of the stream or an error is the peer hanging up.
void take_waiting_input()
{
    if (line.transport == Transport::none || line.hung_up) return;
    const int events = idle_look(line.in);
    if (events == 0) return;
    if (events & POLLNVAL) {
        hang_up();
        return;
    }
    // What a look found holds only until a read, which forgets it: a
    // descriptor that blocks is read only after a poll said it has bytes or
    // has ended, so the read says how much came without waiting.
    uint8_t buffer[512];
    ssize_t n = ::read(line.in, buffer, sizeof buffer);
    // A read that came back short has emptied the descriptor: no look is
    // needed before the next wait.
    if (n > 0 && size_t(n) < sizeof buffer)
        idle_drained(line.in);
    else
        idle_forget(line.in);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        hang_up();
        return;
    }
    std::string data;
    if (line.transport == Transport::telnet) {
        std::string reply;
        data = line.telnet.take(buffer, size_t(n), reply);
        if (!reply.empty()) answer(reply);
    } else {
        data.assign(reinterpret_cast<char*>(buffer), size_t(n));
    }
    if (!line.utf8) {
        line.received += data;
        return;
    }
    for (char c : data) {
        int byte = line.decoder.take(uint8_t(c));
        if (byte >= 0) line.received.push_back(char(byte));
    }
}

// Whether bytes to the caller change on their way (character set, telnet).
bool output_translated() { return line.utf8 || line.transport == Transport::telnet; }

// The bytes as the line carries them: in the caller's character set, then
// with telnet's 0xFF doubled (also in translated bytes).
std::string encode_for_line(const uint8_t* bytes, size_t length)
{
    if (!line.utf8) return TelnetFilter::escape(bytes, length);  // then it is telnet
    std::string out;
    out.reserve(length + length / 2);
    for (size_t i = 0; i < length; ++i) line.encoder.put(bytes[i], out);
    if (line.transport == Transport::telnet)
        out = TelnetFilter::escape(reinterpret_cast<const uint8_t*>(out.data()), out.size());
    return out;
}

// The descriptor whose client's terminal type chose the character set, and
// the choice, kept across a close and reopen around a child program.
int auto_charset_fd = -1;
bool auto_charset_utf8 = false;

// How long a telnet client may take to say its terminal type.
constexpr int terminal_type_wait_ms = 1000;

// DOOR_CHARSET=auto on a telnet line: asks the client for its terminal type
// and waits a moment for the answer; a client that refuses, does not answer
// or names another terminal gets code page 437.
void choose_charset_by_terminal_type()
{
    std::string ask = line.telnet.ask_terminal_type();
    write_all(ask.data(), ask.size());
    int64_t until = clock_instance().steady_ms() + terminal_type_wait_ms;
    while (line.telnet.terminal_type_state() == TelnetFilter::TerminalType::asked &&
           !line.hung_up && clock_instance().steady_ms() < until) {
        take_waiting_input();
        if (line.telnet.terminal_type_state() != TelnetFilter::TerminalType::asked) break;
        clock_instance().wait_readable(&line.in, 1, clock_tick_ms);
        idle_forget(line.in);  // the wait may have ended on the answer
    }
    line.utf8 = line.telnet.terminal_type_state() == TelnetFilter::TerminalType::answered &&
                charset_terminal_speaks_utf8(line.telnet.terminal_type());
    // What the caller typed meanwhile was taken as code page 437; it is
    // read again in the character set chosen.
    if (line.utf8) {
        std::string typed;
        typed.swap(line.received);
        for (char c : typed) {
            int byte = line.decoder.take(uint8_t(c));
            if (byte >= 0) line.received.push_back(char(byte));
        }
    }
}

// The character set a DOOR_CHARSET value names, in any case, with UTF-8
// also in its usual spelling: "cp437", "utf8", "auto", or "" for none.
std::string charset_setting(const char* value)
{
    std::string name;
    for (const char* p = value; *p; ++p) name.push_back(ascii_lower(*p));
    if (name == "utf-8") name = "utf8";
    return name == "cp437" || name == "utf8" || name == "auto" ? name : "";
}

// Gathered bytes go to the descriptor at the latest when the oldest has
// waited four timer ticks, so text of a door that computes between its
// output calls reaches the caller in about a quarter second.
constexpr int64_t gather_wait_ms = 220;

// A caller who has taken nothing for the stall limit is given up here too,
// so that a sender which never waits on the line still ends.
void note_progress(size_t taken)
{
    if (taken > 0 || line.hung_up) {
        line.stalled_since = -1;
        return;
    }
    int64_t now = clock_steady_seconds();
    if (line.stalled_since < 0) line.stalled_since = now;
    if (now - line.stalled_since >= write_stall_limit_seconds) hang_up();
}

// Hands the gathered bytes to the descriptor as far as it takes them now;
// whether any went.
bool hand_over()
{
    if (line.gathered.empty() || line.hung_up) return false;
    const size_t n = write_now(line.gathered.data(), line.gathered.size());
    note_progress(n);
    if (line.hung_up || n >= line.gathered.size()) {
        line.gathered.clear();
        return n > 0;
    }
    line.gathered.erase(0, n);
    if (n > 0) line.gathered_since_ms = clock_instance().steady_coarse_ms();
    return n > 0;
}

bool gathered_due()
{
    line.calls_unlooked = 0;
    if (line.gathered.empty()) return false;
    if (line.gathered.size() >= line.block) return true;
    const int64_t now = clock_instance().steady_coarse_ms();
    return now < line.gathered_since_ms || now - line.gathered_since_ms >= gather_wait_ms;
}

// Adds bytes as the line carries them to the gathered ones.
void gather(const uint8_t* bytes, size_t length)
{
    if (line.gathered.empty()) line.gathered_since_ms = clock_instance().steady_coarse_ms();
    if (!output_translated()) {
        line.gathered.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    line.gathered += encode_for_line(bytes, length);
}

void answer(const std::string& reply)
{
    if (line.gathered.empty()) line.gathered_since_ms = clock_instance().steady_coarse_ms();
    line.gathered += reply;
    hand_over();
}

// Writes the gathered bytes as the line drops or closes: it waits for room
// only as long as an ending session does.
void send_gathered()
{
    if (line.gathered.empty()) return;
    std::string all;
    all.swap(line.gathered);
    write_all(all.data(), all.size(), drain_stall_limit_seconds);
}

// The idle wait hands over what is gathered: the door waits.
bool serve_idle() { return hand_over(); }
int idle_write_fd() { return line.gathered.empty() || line.hung_up ? -1 : line.out; }
const IdleDevice idle_device = {serve_idle, idle_write_fd};

}  // namespace

LineSetting line_setting(const char* door_line, const char* door_charset)
{
    LineSetting s;
    const std::string how = door_line && *door_line ? door_line : "stdio";
    if (how == "stdio") {
        s.way = LineSetting::Way::stdio;
    } else if (how.rfind("fd:", 0) == 0 || how.rfind("telnet:", 0) == 0) {
        const bool telnet = how[0] == 't';
        s.way = telnet ? LineSetting::Way::telnet : LineSetting::Way::descriptor;
        s.fd = descriptor_number(how.c_str() + (telnet ? 7 : 3));
        if (s.fd < 0) {
            s.setting = "DOOR_LINE=" + how;
            s.why = "not a descriptor number";
        }
    } else {
        s.way = LineSetting::Way::device;
        s.device = how;
    }
    // Unset: a telnet client says what its terminal takes; any other line
    // gets code page 437.
    s.charset = door_charset && *door_charset ? charset_setting(door_charset)
                : s.way == LineSetting::Way::telnet ? "auto"
                                                    : "cp437";
    if (s.charset.empty()) {
        s.setting = std::string("DOOR_CHARSET=") + door_charset;
        s.why = "not cp437, utf8 or auto";
    }
    return s;
}

bool line_open()
{
    if (line.transport != Transport::none) return true;
    line = Line{};
    open_error.clear();
    std::signal(SIGPIPE, SIG_IGN);  // a closed peer shows as EPIPE, not a signal
    const char* line_value = std::getenv("DOOR_LINE");
    const LineSetting asked = line_setting(line_value, std::getenv("DOOR_CHARSET"));
    if (!asked.why.empty()) return fail_open(asked.setting, asked.why);
    const std::string how = line_value && *line_value ? line_value : "stdio";
    const std::string& charset_name = asked.charset;
    line.utf8 = charset_name == "utf8";
    if (asked.way == LineSetting::Way::stdio) {
        line.transport = Transport::stdio;
        line.in = 0;
        line.out = 1;
        set_raw(0);
        host_set_stdout_is_line(true);
    } else if (asked.way != LineSetting::Way::device) {
        const bool telnet = asked.way == LineSetting::Way::telnet;
        const int fd = asked.fd;
        if (fcntl(fd, F_GETFD) < 0)
            return fail_open("DOOR_LINE=" + how, "descriptor " + std::to_string(fd) + " is not open");
        line.transport = telnet ? Transport::telnet : Transport::descriptor;
        line.in = line.out = fd;
        line.serial_device = has_modem_lines(fd);
        if (!telnet) set_raw(fd);
        if (fd == 1) host_set_stdout_is_line(true);
    } else {
        int fd = ::open(how.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && how.find('/') == std::string::npos)
            return fail_open("DOOR_LINE=" + how, "not stdio, fd:N, telnet:N or a device path");
        if (fd < 0) return fail_open("DOOR_LINE=" + how, std::strerror(errno));
        if (!isatty(fd)) {
            ::close(fd);
            return fail_open("DOOR_LINE=" + how, "not a terminal device");
        }
        line.transport = Transport::device;
        line.in = line.out = fd;
        line.owns_descriptor = true;
        line.serial_device = has_modem_lines(fd);
        set_raw(fd, true);
    }
    prepare_output();
    line.block = line.serial_device && line.raw_mode_set ? block_at(cfgetospeed(&line.saved_mode))
                                                         : fast_line_block;
    line.gathered.reserve(line.block);
    if (line.transport == Transport::telnet) {
        std::string hello = TelnetFilter::opening();
        write_all(hello.data(), hello.size());
    }
    if (charset_name == "auto" && line.transport == Transport::telnet) {
        // Reopened after a child program: the client was asked already.
        if (line.in == auto_charset_fd) {
            line.utf8 = auto_charset_utf8;
        } else {
            choose_charset_by_terminal_type();
            auto_charset_fd = line.in;
            auto_charset_utf8 = line.utf8;
        }
    }
    idle_add_source(line.in);
    idle_add_device(&idle_device);
    return true;
}

void line_close()
{
    if (line.transport == Transport::none) return;
    send_gathered();
    idle_remove_device(&idle_device);
    if (!line.hung_up) idle_remove_source(line.in);
    restore_mode();
    if (line.owns_descriptor) ::close(line.in);
    if (line.owns_out) ::close(line.out);
    line = Line{};
}

void line_hold_input(bool hold)
{
    if (line.transport == Transport::none || hold == line.input_held) return;
    line.input_held = hold;
    if (line.hung_up) return;
    if (hold)
        idle_remove_source(line.in);
    else
        idle_add_source(line.in);
}

bool line_is_open() { return line.transport != Transport::none; }

const char* line_open_error() { return open_error.c_str(); }

bool line_utf8() { return line.utf8; }

void line_set_ansi_clear(bool ansi) { line.encoder.ansi_clear = ansi; }

int line_input_fd() { return line.transport == Transport::none || line.hung_up ? -1 : line.in; }

int line_output_fd() { return line.transport == Transport::none || line.hung_up ? -1 : line.out; }

bool line_carrier()
{
    if (line.transport == Transport::none || line.hung_up) return false;
    // A kernel run looks at the carrier: gathered bytes that have waited
    // long enough go to the caller then.
    if (gathered_due()) hand_over();
    if (line.serial_device) {
        // DCD, asked at most once a tick.
        const int64_t now = clock_instance().steady_coarse_ms();
        if (line.dcd_asked_ms < 0 || now < line.dcd_asked_ms || now - line.dcd_asked_ms >= clock_tick_ms) {
            int bits = 0;
            if (ioctl(line.in, TIOCMGET, &bits) == 0) line.dcd = (bits & TIOCM_CAR) != 0;
            line.dcd_asked_ms = now;
        }
        return line.dcd;
    }
    // The peer's end is learned from writes, and from reads after the idle
    // wait's or the line's own look; bytes it left are read first.
    if (line.received.empty()) take_waiting_input();
    return !line.hung_up;
}

void line_set_dtr(bool raise)
{
    if (line.transport == Transport::none) return;
    if (!raise) send_gathered();  // what was sent goes out before the line drops
    if (line.serial_device) {
        int bit = TIOCM_DTR;
        ioctl(line.out, raise ? TIOCMBIS : TIOCMBIC, &bit);
        return;
    }
    if (raise) return;
    // Elsewhere dropping DTR ends the connection.
    ::shutdown(line.out, SHUT_RDWR);
    hang_up();
}

bool line_input_waiting()
{
    if (line.received.empty()) take_waiting_input();
    return !line.received.empty();
}

size_t line_read(uint8_t* buffer, size_t size)
{
    if (line.received.empty()) take_waiting_input();
    size_t n = std::min(size, line.received.size());
    std::memcpy(buffer, line.received.data(), n);
    line.received.erase(0, n);
    return n;
}

void line_write(const uint8_t* bytes, size_t length)
{
    if (line.transport == Transport::none || line.hung_up) return;
    if (length > 0) gather(bytes, length);
    send_gathered();
}

size_t line_write_some(const uint8_t* bytes, size_t length)
{
    if (line.transport == Transport::none || length == 0 || line.hung_up) return length;
    // A full block that the descriptor does not take holds the sender back.
    if (line.gathered.size() >= line.block && !hand_over() && line.gathered.size() >= line.block)
        return line.hung_up ? length : 0;
    // At most a block waits; a translated piece is taken whole, as encoded once.
    const size_t room = line.block - std::min(line.block, line.gathered.size());
    const size_t taken = output_translated() ? length : std::min(length, room);
    gather(bytes, taken);
    // The age is looked at every so many writes, so that a sender of single
    // bytes (the UART's) reads no clock per byte; kernel runs look always.
    constexpr int writes_between_looks = 64;
    if (line.gathered.size() >= line.block ||
        (++line.calls_unlooked >= writes_between_looks && gathered_due()))
        hand_over();
    return line.hung_up ? length : taken;
}

size_t line_output_held() { return line.hung_up ? 0 : line.gathered.size(); }

bool line_output_pending()
{
    if (line.transport == Transport::none || line.hung_up) return false;
    if (!line.gathered.empty()) return true;
    // Bytes written less than a tick ago count as on their way without
    // asking the terminal, so a burst of output asks it no more than once a
    // tick; a drain wait only waits a tick longer for it.
    // A queue seen empty stays so until the next write.
    if (line.wrote_ms < 0) return false;
    const int64_t now = clock_instance().steady_coarse_ms();
    if (now >= line.wrote_ms && now - line.wrote_ms < clock_tick_ms) return true;
    int queued = 0;
    if (ioctl(line.out, TIOCOUTQ, &queued) == 0 && queued > 0) return true;
    line.wrote_ms = -1;
    return false;
}

void line_purge_input()
{
    line.received.clear();
    if (line.transport == Transport::none) return;
    if (isatty(line.in)) {
        tcflush(line.in, TCIFLUSH);
        return;
    }
    // A socket or pipe has no input queue to flush: what has arrived is read
    // and dropped (telnet negotiation in it is still answered). A bounded
    // number of reads, so a peer that never stops sending cannot hold us here.
    for (int reads = 0; reads < 64 && !line.hung_up; ++reads) {
        pollfd p{line.in, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        idle_forget(line.in);
        take_waiting_input();
        line.received.clear();
    }
}

void line_purge_output()
{
    line.gathered.clear();
    if (line.transport != Transport::none && isatty(line.out)) tcflush(line.out, TCOFLUSH);
}

void line_set_speed(uint32_t baud_rate)
{
    if (!line.serial_device) return;
    for (const LineSpeed& s : line_speeds) {
        if (s.rate != baud_rate) continue;
        termios mode{};
        if (tcgetattr(line.in, &mode) == 0) {
            cfsetspeed(&mode, s.code);
            terminal_set_mode(line.in, TCSANOW, mode);
        }
        line.block = block_at(s.code);
        return;
    }
}

int line_watch_fd()
{
    const int in = line_input_fd();
    return in >= 0 ? fcntl(in, F_DUPFD_CLOEXEC, 0) : -1;
}

void line_watch_close(int fd)
{
    if (fd >= 0) ::close(fd);
}

}  // namespace vesk
