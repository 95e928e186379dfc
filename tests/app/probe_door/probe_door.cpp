// A door for the runtime's whole-program tests: it starts a session from the
// configuration file named first, then does what the second argument asks
// and returns to the BBS.
//
//   probe_door CONFIG printf   a line of 605 characters through door_printf
//   probe_door CONFIG disp     85,899 bytes through one door_disp_str
//   probe_door CONFIG timeout  after a key, a key with a 3 s time-out on a
//                              fake clock, and how long it waited
//   probe_door CONFIG keys [QUIET_MS]
//                              each key of door_get_ext_key as "key XXXX"
//                              (hex) until q
//   probe_door CONFIG read N   N key bytes of door_get_key, then their count
//                              and FNV-1a hash as "read N FNV XXXXXXXX" 
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/clock.h"

#include "door/control.h"
#include "door/config.h"
#include "door/init.h"
#include "platform/host/fake_clock.h"
#include "term/input.h"
#include "term/output.h"

using namespace vesk;

namespace {

// Printable bytes that show where a cut would fall: 0-9 and A-Z over and over.
std::string pattern(size_t length)
{
    static constexpr char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = symbols[i % (sizeof symbols - 1)];
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    door.config_reader = door_read_config;
    door.config_file_name = argv[1];
    door_init();
    const std::string what = argv[2];
    if (what == "printf") {
        door_printf("`bright white`<%s>\r\n", pattern(603).c_str());
        door_printf("`white`next line\r\n");
    } else if (what == "disp") {
        door_disp_str(("<" + pattern(85897) + ">").c_str());
        door_disp_str("next\r\n");
    } else if (what == "timeout") {
        door_printf("press a key\r\n");
        door_get_key(1);
        // A fake clock from here on, at the real clock's times: the wait
        // moves it, and only the wait.
        Clock& real = clock_instance();
        FakeClock fake(real.steady_ms() / 1000);
        fake.step_local_seconds(real.local_ms() / 1000 - real.steady_ms() / 1000);
        clock_install(&fake);
        const int64_t start = fake.steady_ms();
        const int key = door_get_key_ms(3000);
        const int64_t waited = fake.steady_ms() - start;
        clock_install(nullptr);
        door_printf("key %d after %" PRId64 " ms\r\n", key, waited);
    } else if (what == "read" && argc > 3) {
        door_printf("reading\r\n");
        const long count = std::atol(argv[3]);
        uint32_t hash = 2166136261u;
        for (long i = 0; i < count; ++i) hash = (hash ^ door_get_key(1)) * 16777619u;
        door_printf("read %ld FNV %08" PRIX32 "\r\n", count, hash);
    } else if (what == "keys") {
        if (argc > 3) door.escape_quiet_ms = static_cast<uint16_t>(std::atoi(argv[3]));
        door_printf("keys\r\n");
        for (int key = 0; key != 'q';) {
            key = door_get_ext_key(-1);
            door_printf("key %04X\r\n", static_cast<unsigned>(key));
        }
    }
    door_printf("done\r\n");
    door_get_key(1);
    return 0;
}
