// The language door: shows the node's list of languages, asks the caller for
// a number and stores it in the node's door exchange record for the BBS.
#pragma once

#include <cstdint>

namespace vesk {

struct DosStream;

constexpr int app_config_name_size = 4096;   // the host's path limit (PATH_MAX)
constexpr int app_dir_size = 81;             // 80 characters
constexpr int app_path_size = 255;           // 254 characters
constexpr int app_language_max = 20;
constexpr int app_language_size = 41;        // 40 characters
constexpr int app_number_input_size = 3;     // 2 digits
// Seconds the language list is retried while another program denies access.
constexpr int app_open_retry_seconds = 20;

// Program-wide state of the door.
extern char config_name_arg[app_config_name_size];
extern char node_dir[app_dir_size];
extern char doors_tmp_path[app_path_size];
extern char language_menu_path[app_path_size];
extern char LanguageTable[app_language_max][app_language_size];
extern int16_t language_count;
extern char number_input[app_number_input_size];
extern int16_t chosen_language;

// What start-up's hooks learn of the configuration file for the door's own
// use: the line hook fills it as the lines are read, the hook at the end of
// start-up acts on it.
struct AppConfigSeen {
    // The file named a log file: only then is the activity log written.
    bool log_file_named = false;
};
// The record the two hooks share.
extern AppConfigSeen app_config_seen;

// The banner line of the status line's help page.
extern const char app_banner[];
// The row of sysop keys on the help page.
extern const char app_status_help[];
// The door's name in the activity log.
extern const char app_door_name[];

// The main routine: never returns, the program ends with its exit status.
[[noreturn]] void app_main(int argc, char** argv);

// Takes the configuration file's name from argv[1] into config_name_arg
// (empty without one). A name longer than the host's path limit ends the
// program with status 1 and a line on standard output; one that is not
// there is said in a line on standard error, and the door goes on.
void app_read_command_line(int argc, char** argv);
void app_start();
// The configuration line hook: notes the line in app_config_seen.
void app_config_line(const char* keyword, const char* value);
// What one configuration line tells the door: a LogFileName asks for the
// activity log.
void app_note_config_line(AppConfigSeen& seen, const char* keyword);
// The end of start-up: installs the log writer when app_config_seen says a
// log file is named.
void app_open_log();
void app_load_languages();
[[noreturn]] void app_menu_loop();
void app_ask_number();
void app_store_choice();
void app_press_any_key();
void app_separator();
// Opens a text file, retrying for up to 20 seconds while access is denied;
// null on failure.
DosStream* app_open_text_retry(const char* path, const char* mode);

// Says on standard error, where the BBS's log sees it, what is wrong with a
// file: its DOS path, what, the host path looked for, and a hint.
void app_report(const char* what, const char* path, const char* hint);
// Shows a failure, then "Returning to the BBS", and ends with the status.
[[noreturn]] void app_fail(const char* format, const char* path, int status);

}  // namespace vesk
