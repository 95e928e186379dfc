// A remote session that writes 1 MiB to the caller on standard output and
// ends, in the shapes doors write:
//   printf        coloured lines of 135 bytes through door_printf, one line a
//                 call, five colour descriptions each;
//   disp          lines of 76 bytes through door_disp with local echo, one
//                 line a call;
//   printf-long   lines of 443 bytes with five colour changes;
//   disp-block    an ANSI screen through door_disp, 4 KiB a call.
// bench/door_output.py runs it on a pseudo-terminal against cat of the same
// bytes. An optional second argument gives the size in bytes.
#include "bench/bench_colour_codes.h"
#include "door/control.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/clock.h"
#include "platform/pc/video.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "term/colour.h"
#include "term/input.h"
#include "term/output.h"
#include "tests/support/bare_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vesk;

namespace {

uint8_t keys[256], sources[256];

void start_remote_session()
{
    door_runtime_reset();
    bare_session_start({.keys = keys, .sources = sources, .slots = 256,
                        .baud_rate = 38400, .ansi = 1});
    const int64_t now = clock_steady_seconds();
    door.next_minute_time = now + 60;
    door.next_status_time = now + 3;
    bench_colour_codes();
    door_open_serial_port();
}

// Lines of about 400 characters with five colour changes each, formatted by
// door_printf itself as an application writes them.
#define LONG_LINE_FORMAT                                                             \
    "`bright cyan`%06d `white`%s %s `bright yellow on blue`%s`grey` %s %s "           \
    "`bright white`%s %s %s %s\r\n"
void send_printf_long(size_t total)
{
    const char* w = "The quick brown fox jumps over the lazy dog";
    // Every line has the same length: the number always takes six digits.
    char probe[512];
    const size_t length = size_t(std::snprintf(probe, sizeof probe, LONG_LINE_FORMAT, 0, w, w, w, w, w, w, w, w, w));
    for (size_t text = 0, n = 0; text < total; text += length, ++n)
        door_printf(LONG_LINE_FORMAT, int(n % 1000000), w, w, w, w, w, w, w, w, w);
}

// A line of a door's list: 135 bytes of formatted text (colour descriptions
// included) with five colour descriptions, as a file or user list prints it.
#define LINE_FORMAT \
    "`bright cyan`%06d `white`%-22s `bright yellow on blue`%s`grey` %-9s `bright white`%s\r\n"
void send_printf(size_t total)
{
    char probe[512];
    const size_t length = size_t(std::snprintf(probe, sizeof probe, LINE_FORMAT, 0, "SYSOP.ZIP",
                                               "Sat 12-26", "14 KiB", "The door's own files"));
    for (size_t text = 0, n = 0; text < total; text += length, ++n)
        door_printf(LINE_FORMAT, int(n % 1000000), "SYSOP.ZIP", "Sat 12-26", "14 KiB",
                    "The door's own files");
}

// A 76-byte line a call, as a door shows text it has read.
void send_disp(size_t total)
{
    static const char line[] =
        "The quick brown fox jumps over the lazy dog; the dog sleeps in the sun....\r\n";
    static_assert(sizeof line - 1 == 76);
    for (size_t sent = 0; sent < total; sent += sizeof line - 1)
        door_disp(line, uint16_t(sizeof line - 1), 1);
}

// A display screen: ANSI colour changes and text, 4 KiB a call.
void send_disp_block(size_t total)
{
    std::string block;
    while (block.size() < 4096) block += "\x1b[1;36mThe quick brown fox \x1b[0;37mjumps over the lazy dog\r\n";
    block.resize(4096);
    for (size_t sent = 0; sent < total; sent += block.size()) door_disp(block.data(), uint16_t(block.size()), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const size_t total = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : size_t(1) << 20;
    struct Shape {
        const char* name;
        void (*send)(size_t);
    };
    static const Shape shapes[] = {{"printf", send_printf},
                                   {"disp", send_disp},
                                   {"printf-long", send_printf_long},
                                   {"disp-block", send_disp_block}};
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (mode == s.name) shape = &s;
    if (!shape) {
        std::fputs("usage: door_output printf|disp|printf-long|disp-block [bytes]\n", stderr);
        return 2;
    }
    start_remote_session();
    shape->send(total);
    serial_close();
    return 0;
}
