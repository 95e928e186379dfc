/* WALL in C, an example door: the one-liner wall of examples/wall, written
 * against the C header of the runtime. Both share WALL.TXT and its lock, so
 * nodes running either one write on the same wall.
 *
 * It shows the display file WALL, then a hotkey menu (the display file
 * WALLMENU, or a built-in one): W writes a line on the wall, R reads the
 * last ten lines, Q returns to the BBS.
 *
 *   wall_c [CONFIG]      CONFIG defaults to WALL.CFG */
#include <stdio.h>
#include <string.h>

#include <vesk/vesk_c.h>

enum { shown_lines = 10, line_length = 60, stored_length = 160 };

static const char* const wall_file = "WALL.TXT";

static void write_line(void)
{
    char text[line_length + 1] = "";
    char line[stored_length];
    door_printf("\r\n`bright white`Your line: `white`");
    door_input_str(text, line_length, ' ', 255);
    door_printf("\r\n");
    if (text[0] == '\0') return;
    snprintf(line, sizeof line, "%s: %s\r\n", door.user_name, text);
    if (bbs_append_text(wall_file, line) == 0)
        door_printf("`bright green`Written on the wall.\r\n");
    else
        door_printf("`bright red`The wall is busy; try again.\r\n");
}

/* A line of the wall: the writer's name in yellow, the text as it was
 * typed. The caller's text goes out through door_disp_str, never as a
 * door_printf format, so its backticks and @ stay what they are. */
static void show_line(const char* line)
{
    const char* colon = strstr(line, ": ");
    door_disp_str("  ");
    if (colon != NULL) {
        char name[stored_length];
        size_t length = (size_t)(colon - line);
        memcpy(name, line, length);
        name[length] = '\0';
        door_printf("`bright yellow`");
        door_disp_str(name);
        door_printf("`white`");
        door_disp_str(colon);
    } else {
        door_printf("`white`");
        door_disp_str(line);
    }
    door_disp_str("\r\n");
}

static void read_wall(void)
{
    static char last[shown_lines][stored_length];
    int count = 0;
    BufferedReader* reader = bbs_reader_open(wall_file);
    if (reader != NULL) {
        char line[stored_length];
        while (bbs_reader_gets(line, sizeof line, reader) != NULL) {
            line[strcspn(line, "\r\n")] = '\0';
            strcpy(last[count % shown_lines], line);
            ++count;
        }
        bbs_reader_close(reader);
    }
    door_printf("\r\n`bright cyan`The wall, last lines:\r\n");
    if (count == 0) door_printf("`cyan`  (nothing written yet)\r\n");
    for (int i = count > shown_lines ? count - shown_lines : 0; i < count; ++i)
        show_line(last[i % shown_lines]);
}

static char menu_choice(void)
{
    char key = door_hotkey_menu("WALLMENU", "WRQ", 1);
    if (key != 0) return key;
    door_printf("\r\n`bright white`[W]`white`rite  `bright white`[R]`white`ead  "
                "`bright white`[Q]`white`uit: ");
    key = door_get_answer("WRQ");
    door_printf("%c\r\n", key);
    return key;
}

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
