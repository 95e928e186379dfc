// The caller's line under the serial port driver. The setting DOOR_LINE picks
// the transport:
//   stdio (default)  bytes from standard input, bytes to standard output; a
//                    terminal there is put in raw mode and restored at close;
//   fd:N             one inherited descriptor for both directions;
//   telnet:N         an inherited socket speaking the telnet protocol;
//   a device path    a serial device or pseudo-terminal, opened raw, 8-N-1.
// Carrier is DCD on a serial device and "the peer has not closed" on anything
// else; dropping DTR on anything but a serial device ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

// What DOOR_LINE and DOOR_CHARSET (null when unset) ask for, read without
// opening anything: the way, the descriptor of fd:N and telnet:N, the
// device path, and the character set ("cp437", "utf8" or "auto"). why is
// empty when both can be used; otherwise setting is NAME=value of the one
// that cannot, and why says what is wrong with it.
struct LineSetting {
    enum class Way { stdio, descriptor, telnet, device } way = Way::stdio;
    int fd = -1;
    std::string device;
    std::string charset;
    std::string setting, why;
};
LineSetting line_setting(const char* door_line, const char* door_charset);

bool line_open();
// Why the last line_open failed: one line naming the setting and its value.
const char* line_open_error();
// The caller's character set, DOOR_CHARSET: cp437 (default), utf8, or auto
// (on a telnet line the client's terminal type decides; elsewhere cp437).
// With UTF-8 the bytes to the caller are translated from code page 437 and
// the caller's UTF-8 back to it.
bool line_utf8();
// Whether the caller's terminal is ANSI or AVATAR: its clear screen (a form
// feed) then also gets ESC[2J ESC[H when the terminal speaks UTF-8.
void line_set_ansi_clear(bool ansi);
void line_close();
bool line_is_open();
// Descriptor that received bytes arrive on (for the idle wait), -1 if closed.
int line_input_fd();
// Descriptor that bytes for the caller go to, -1 if closed.
int line_output_fd();
// A second descriptor of the line's input, close-on-exec, that outlives
// line_close: a child's runner watches it for the caller hanging up while
// the port is closed. -1 when the line is not open or has hung up; closed
// with line_watch_close.
int line_watch_fd();
void line_watch_close(int fd);

// The peer is learned gone from a write that fails, or from what the idle
// wait (or the line's own look, at most once a tick) finds on its input: an
// end of stream or a hang-up, once the bytes before it have been read.
bool line_carrier();
void line_set_dtr(bool raise);

// While the receiver above has no room (flow control holds the caller's
// bytes back), the line's input does not wake the idle wait, which would
// otherwise return at once for ever on bytes nobody takes; they wait in
// the line until the hold ends.
void line_hold_input(bool hold);
// Takes up to size received bytes without waiting; returns how many.
size_t line_read(uint8_t* buffer, size_t size);
// Whether received bytes wait (without taking them).
bool line_input_waiting();
// Hands bytes to the line as it drops or closes: one write, waiting for room
// only while the line is full; gives up when the carrier is lost or the
// caller has taken nothing for three seconds (the line then counts as hung
// up), so that a session's end never waits long on a caller who has stopped
// reading.
void line_write(const uint8_t* bytes, size_t length);
// Hands bytes to the line without waiting; returns how many it took. The
// line gathers them and writes them in blocks: when a block has gathered,
// when the door waits (the idle wait serves the line), when the oldest has
// waited about a quarter second (checked here and at each carrier look),
// and before it drops or closes. It refuses bytes only while a whole block
// waits that the descriptor does not take. A line whose caller is gone
// takes them all.
size_t line_write_some(const uint8_t* bytes, size_t length);
// How many bytes handed over wait gathered, not yet written.
size_t line_output_held();
// Whether bytes handed over have not been sent yet.
bool line_output_pending();
void line_purge_input();
void line_purge_output();
// Sets the speed of a serial device (other transports ignore it).
void line_set_speed(uint32_t baud_rate);

}  // namespace vesk
