// The language door: start-up, the list of languages, the menu and its
// prompt, storing the choice, and every message and exit status.
#include "app/language_door.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vesk/bbsdata.h"
#include "vesk/display.h"
#include "vesk/door.h"
#include "vesk/host.h"
#include "vesk/input.h"
#include "vesk/output.h"
#include "vesk/session.h"

namespace vesk {

char config_name_arg[app_config_name_size];
char node_dir[app_dir_size];
char doors_tmp_path[app_path_size];
char language_menu_path[app_path_size];
char LanguageTable[app_language_max][app_language_size];
int16_t language_count;
char number_input[app_number_input_size];
int16_t chosen_language;
AppConfigSeen app_config_seen;

// 79 characters: the help row's last cell is set apart, so the banner fills
// the row up to it in the status line's colours.
const char app_banner[] =
    "  VESK Language Door 1.0  -  choose the language of your BBS  -  VESK Soft     ";
static_assert(sizeof app_banner == 80);

// The help page's row of sysop keys, all of them as far as the row has room
// (the arrows are Up and Down, the caller's time).
const char app_status_help[] =
    "Alt: [C]hat [H]angup [L]ockout [J]Shell [K]eyboard [D]rop [N]ext \x18\x19 Time F1 F10";
static_assert(sizeof app_status_help == 80);

const char app_door_name[] = "VESK";

static const char returning_text[] = "`bright magenta`Returning to the BBS\r\n";

void app_report(const char* what, const char* path, const char* hint)
{
    std::string host;
    if (!dos_host_path(path, host)) host = "a drive that is not mapped";
    char message[1024];
    std::snprintf(message, sizeof message, "%.300s %s (looked for %.400s)%s%.200s\n", path, what,
                  host.c_str(), hint && *hint ? "; " : "", hint ? hint : "");
    host_print_error(message);
}

void app_fail(const char* format, const char* path, int status)
{
    door_printf(format, path);
    door_printf(returning_text);
    host_exit(status);
}

void app_main(int argc, char** argv)
{
    app_read_command_line(argc, argv);
    app_start();
    bbs_startup();
    app_load_languages();
    app_menu_loop();
}

void app_read_command_line(int argc, char** argv)
{
    config_name_arg[0] = '\0';
    // An empty argument names no file: the door reads VESK.CFG, as without one.
    if (argc > 1 && argv[1] != nullptr && argv[1][0] != '\0') {
        // A longer name cannot be held; cutting it would read another file.
        if (std::strlen(argv[1]) > app_config_name_size - 1) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "Configuration file name too long (at most %d characters): %.400s\n",
                          app_config_name_size - 1, argv[1]);
            host_print(message);
            host_exit(1);
        }
        text_copy(config_name_arg, argv[1]);
        // The door goes on with its defaults, but a sysop who named a file
        // should hear that it was not there.
        // (One that is there but not a plain file is said by the reader.)
        if (door_config_file_state(config_name_arg) == ConfigFileState::missing) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "Configuration file not found, going on without it: %.400s\n",
                          config_name_arg);
            host_print_error(message);
        }
    }
}

void app_note_config_line(AppConfigSeen& seen, const char* keyword)
{
    if (std::strcmp(keyword, "LOGFILENAME") == 0) seen.log_file_named = true;
}

void app_config_line(const char* keyword, const char* value)
{
    (void)value;
    app_note_config_line(app_config_seen, keyword);
}

void app_open_log()
{
    if (app_config_seen.log_file_named) door_log_install();
}

void app_start()
{
    door.config_reader = door_read_config;
    door.config_line_hook = app_config_line;
    door.after_init_hook = app_open_log;
    text_copy(door.door_name, app_door_name);
    door.config_file_name = config_name_arg[0] != '\0' ? config_name_arg : "VESK.CFG";
    // A start-up that cannot go on is a failure the BBS can tell from a
    // caller who chose nothing.
    door.errorlevel_critical = 1;
    door_init();
    door.text_status_banner = app_banner;
    door.text_status_help = app_status_help;

    text_copy(node_dir, door.bbs_dir);
    text_copy(bbs_node_dir, node_dir);

    // Opening SYSDAT2.DAT would create it empty when it is missing, and the
    // BBS then no longer writes its default record: test for it first.
    char sysdat2_path[app_path_size];
    bbs_join_path(sysdat2_path, sizeof sysdat2_path, node_dir, "SYSDAT2.DAT");
    if (!dos_file_exists(sysdat2_path)) {
        char hint[300];
        if (!door_config_file_exists(door.config_file_name))
            std::snprintf(hint, sizeof hint, "no configuration file %.200s names the node directory (BBSDir)",
                          door.config_file_name);
        else
            std::snprintf(hint, sizeof hint, "BBSDir in %.200s names the node directory",
                          door.config_file_name);
        app_report("not found", sysdat2_path, hint);
        app_fail("`red`%s not found!\r\n", sysdat2_path, 1);
    }
    if (!bbs_sysdat2_load()) app_fail("`red`Unable to read %s\r\n", sysdat2_path, 1);
    // The field holds at most 80 characters; a record without a terminator
    // is cut there.
    text_copy_n(bbs_main_dir, bbs_sysdat2_main_dir(), app_dir_size - 1);

    text_copy(doors_tmp_path, node_dir);
    text_append(doors_tmp_path, "\\NWORK\\DOORS.TMP");
    text_copy(language_menu_path, node_dir);
    text_append(language_menu_path, "\\NWORK\\LANGUAGE.MNU");

    if (!dos_file_exists(doors_tmp_path)) app_fail("`red`%s not found!\r\n", doors_tmp_path, 0);
    if (!dos_file_exists(language_menu_path))
        app_fail("`red`%s not found!\n\r", language_menu_path, 0);
}

void app_load_languages()
{
    for (auto& entry : LanguageTable) entry[0] = '\0';
    DosStream* stream = app_open_text_retry(language_menu_path, "r");
    if (stream == nullptr) app_fail("`red`Can't open %s\r\n", language_menu_path, 1);
    for (int i = 0; i < app_language_max; ++i) {
        char* entry = LanguageTable[i];
        if (dos_fgets(entry, app_language_size, stream) == nullptr) {
            entry[0] = '\0';
            break;
        }
        size_t length = std::strlen(entry);
        if (length > 0 && entry[length - 1] == '\n') entry[length - 1] = '\0';
        ++language_count;
    }
    dos_fclose(stream);
}

void app_menu_loop()
{
    for (;;) {
        door_clr_scr();
        if (door_send_file("VESKMENU") == 0) {
            app_separator();
            for (int i = 0; i < language_count; ++i)
                door_printf("`bright cyan`%2d `bright blue`%s\r\n", i + 1, LanguageTable[i]);
            app_separator();
        }
        app_ask_number();
        if (chosen_language == -1) {
            door_printf("That is an invalid number!\r\n");
            app_press_any_key();
            continue;
        }
        // The caller hears of the change only once it is stored.
        app_store_choice();
        door_printf("`bright blue`Changing to Language `bright cyan`%d %s.\r\n", chosen_language,
                    LanguageTable[chosen_language - 1]);
        door_printf(returning_text);
        host_exit(0);
    }
}

void app_ask_number()
{
    number_input[0] = '\0';
    door_printf("`bright yellow`Enter language Number or Enter to exit.   ");
    door_printf("`bright blue on cyan`\xb0\xb0\b\b`bright cyan on black`");
    door_input_str(number_input, app_number_input_size - 1, '0', '9');
    chosen_language = static_cast<int16_t>(std::atoi(number_input));
    if (chosen_language == 0) {
        door_printf(returning_text);
        host_exit(0);
    }
    if (chosen_language < 1 || chosen_language > language_count) chosen_language = -1;
}

void app_store_choice()
{
    // The record operations give up after their bounded retries; the door
    // then says so and still returns to the BBS.
    const RecordUpdate stored = bbs_doors_tmp_store_language(chosen_language);
    bbs_doors_tmp_close();
    if (stored == RecordUpdate::not_read) app_fail("`red`Unable to read %s\r\n", doors_tmp_path, 1);
    if (stored == RecordUpdate::not_written) app_fail("`red`Unable to write %s\r\n", doors_tmp_path, 1);
}

void app_press_any_key()
{
    door_printf("`bright yellow`                        Press any key to continue\r");
    door_get_key(1);
    door_clr_eol();
}

void app_separator()
{
    door_printf("`bright blue`");
    door_repeat('\xc4', 79);
    door_printf("\r\n");
}

DosStream* app_open_text_retry(const char* path, const char* mode)
{
    int64_t first_try = clock_steady_seconds();
    for (;;) {
        DosError error = DosError::none;
        DosStream* stream = dos_fopen(path, mode, dos_deny_none, &error);
        if (stream != nullptr) return stream;
        if (error != DosError::access_denied) return nullptr;
        if (clock_steady_seconds() - first_try >= app_open_retry_seconds) return nullptr;
        door_kernel();
        // Give the time slice away between tries instead of spinning.
        door_release_slice();
    }
}

}  // namespace vesk
