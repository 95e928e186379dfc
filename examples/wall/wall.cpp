// WALL, an example door: a one-liner wall that every node of a BBS shares.
//
// It shows the display file WALL, then a hotkey menu (the display file
// WALLMENU, or a built-in one): W writes a line on the wall, R reads the last
// ten lines, Q returns to the BBS. The wall is the text file WALL.TXT in the
// door's directory; each line is appended under the data library's whole-file
// lock and leaves in one write, so callers on many nodes at once lose none.
//
//   wall [CONFIG]      CONFIG defaults to WALL.CFG
#include <cstdio>
#include <cstring>
#include <string>

#include <vesk/bbsdata.h>
#include <vesk/display.h>
#include <vesk/door.h>
#include <vesk/host.h>
#include <vesk/input.h>
#include <vesk/output.h>

namespace {

constexpr const char* wall_file = "WALL.TXT";
constexpr int shown_lines = 10;
constexpr int line_length = 60;

void write_line()
{
    char text[line_length + 1] = "";
    door_printf("\r\n`bright white`Your line: `white`");
    door_input_str(text, line_length, ' ', 255);
    door_printf("\r\n");
    if (text[0] == '\0') return;

    DosStream* wall = dos_fopen(wall_file, "ab", dos_deny_none);
    if (wall == nullptr) {
        door_printf("`bright red`The wall cannot be opened.\r\n");
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s: %s\r\n", door.user_name, text);
    // The whole line goes out in one write while the lock is held.
    bool written = bbs_locked_puts(line, wall) >= 0 && dos_fflush(wall) == 0;
    dos_fclose(wall);
    door_printf(written ? "`bright green`Written on the wall.\r\n"
                        : "`bright red`The wall is busy; try again.\r\n");
}

void read_wall()
{
    std::string last[shown_lines];
    int count = 0;
    if (BufferedReader* reader = bbs_reader_open(wall_file)) {
        char line[256];
        while (bbs_reader_gets(line, sizeof line, reader) != nullptr) {
            line[std::strcspn(line, "\r\n")] = '\0';
            last[count % shown_lines] = line;
            ++count;
        }
        bbs_reader_close(reader);
    }
    door_printf("\r\n`bright cyan`The wall, last lines:\r\n");
    if (count == 0) door_printf("`cyan`  (nothing written yet)\r\n");
    int first = count > shown_lines ? count - shown_lines : 0;
    for (int i = first; i < count; ++i) {
        const std::string& line = last[i % shown_lines];
        size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            door_printf("`white`  %s\r\n", line.c_str());
        } else {
            door_printf("`bright yellow`  %.*s`white`%s\r\n", static_cast<int>(colon),
                        line.c_str(), line.c_str() + colon);
        }
    }
}

char menu_choice()
{
    char key = door_hotkey_menu("WALLMENU", "WRQ", 1);
    if (key != 0) return key;
    door_printf("\r\n`bright white`[W]`white`rite  `bright white`[R]`white`ead  "
                "`bright white`[Q]`white`uit: ");
    key = door_get_answer("WRQ");
    door_printf("%c\r\n", key);
    return key;
}

}  // namespace

int main(int argc, char** argv)
{
    door.config_reader = door_read_config;
    door.config_file_name = argc > 1 ? argv[1] : "WALL.CFG";
    door_init();

    door_send_file("WALL");
    for (;;) {
        switch (menu_choice()) {
        case 'W': write_line(); break;
        case 'R': read_wall(); break;
        default:
            door_printf("`bright magenta`Back to the BBS.\r\n");
            return 0;
        }
    }
}
