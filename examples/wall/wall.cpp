// WALL, an example door: a one-liner wall that every node of a BBS shares.
//
// It shows the display file WALL, then a hotkey menu (the display file
// WALLMENU, or a built-in one): W writes a line on the wall, R reads the last
// ten lines, Q returns to the BBS. The wall is the text file WALL.TXT in the
// door's directory; each line is appended under the data library's whole-file
// lock and leaves in one write, so callers on many nodes at once lose none.
// What callers typed is printed with door_disp_str, as it is.
//
//   wall [CONFIG]      CONFIG defaults to WALL.CFG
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

    const std::string line = std::string(door.user_name) + ": " + text + "\r\n";
    // The whole line goes out in one write under the lock over the file.
    door_printf(bbs_append_text(wall_file, line.c_str()) == 0
                    ? "`bright green`Written on the wall.\r\n"
                    : "`bright red`The wall is busy; try again.\r\n");
}

// A line of the wall: the writer's name in yellow, the text as it was typed.
// The caller's text goes out through door_disp_str, never as a door_printf
// format or argument, so its backticks and @ stay what they are.
void show_line(const std::string& line)
{
    const size_t colon = line.find(": ");
    door_disp_str("  ");
    if (colon == std::string::npos) {
        door_printf("`white`");
        door_disp_str(line.c_str());
    } else {
        door_printf("`bright yellow`");
        door_disp_str(line.substr(0, colon).c_str());
        door_printf("`white`");
        door_disp_str(line.c_str() + colon);
    }
    door_disp_str("\r\n");
}

void read_wall()
{
    std::string last[shown_lines];
    int count = 0;
    if (vesk::BufferedReader* reader = bbs_reader_open(wall_file)) {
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
    for (int i = first; i < count; ++i) show_line(last[i % shown_lines]);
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
