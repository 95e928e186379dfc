// A door for the runtime's whole-program tests: it starts a session from the
// configuration file named first, then does what the second argument asks
// and returns to the BBS.
//
//   probe_door CONFIG printf   a line of 605 characters through door_printf
//   probe_door CONFIG disp     85,899 bytes through one door_disp_str
#include <cstring>
#include <string>

#include "door/control.h"
#include "door/config.h"
#include "door/init.h"
#include "term/input.h"
#include "term/output.h"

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
    }
    door_printf("done\r\n");
    door_get_key(1);
    return 0;
}
