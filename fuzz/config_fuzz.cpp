// Fuzz target of the configuration file: the input becomes the file in a
// temporary directory made once, and a fresh control block reads it through
// the whole start-up (no drop file, no console, a line that swallows what is
// sent), then ends the session without ending the program.
//
// A model of its own reads the same text (lines, keyword and value, the
// value forms) and a table of the keywords says which field each sets and
// how; every field of a keyword the text gives must hold what the model
// read once start-up is done. Keywords whose value start-up itself changes
// (serial settings, the port and speed, DoorDir, the custom drop file) are
// left to the reader alone.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/runtime.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "term/colour.h"

using namespace vesk;

namespace {

std::string config_path;
std::string started_in;  // libFuzzer's own paths are relative to it

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    config_path = fuzz_directory + "/VESK.CFG";
    started_in = std::filesystem::current_path().string();
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK", "DOOR_LINE", "DOOR_SCREEN_DUMP"})
        unsetenv(name);
    setenv("DOOR_CONSOLE", "none", 1);
    setenv("DOOR_CONSOLE_SOCKET", "none", 1);
    clock_install(&fuzz_clock);
    serial_install_device(&fuzz_line);
}

// --- the model ---

struct Line {
    std::string keyword, value;
};

bool blank(char c) { return c == ' ' || c == '\t'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Lines up to a Ctrl-Z, after a byte-order mark: the first 256 bytes of
// each count, up to a CR, ";" or NUL; the keyword is the first word, its
// first 32 characters upper-cased; the value the rest after blanks, less
// trailing blanks.
std::vector<Line> model_lines(std::string text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    text = text.substr(0, text.find('\x1A'));
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        if (lf == std::string::npos) lf = text.size();
        std::string counted = text.substr(at, std::min<size_t>(lf - at, 256));
        counted = counted.substr(0, counted.find_first_of(std::string("\r;\0", 3)));
        at = lf + 1;
        size_t k = 0;
        while (k < counted.size() && blank(counted[k])) ++k;
        size_t word_end = k;
        while (word_end < counted.size() && !blank(counted[word_end])) ++word_end;
        if (word_end == k) continue;
        Line line;
        for (size_t i = k; i < word_end && i < k + 32; ++i) line.keyword += upper(counted[i]);
        size_t v = word_end;
        while (v < counted.size() && blank(counted[v])) ++v;
        line.value = counted.substr(v);
        while (!line.value.empty() && blank(line.value.back())) line.value.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

uint32_t number(const std::string& text)
{
    size_t k = 0;
    while (k < text.size() && !digit(text[k])) ++k;
    uint32_t value = 0;
    for (; k < text.size() && digit(text[k]); ++k) value = value * 10 + uint32_t(text[k] - '0');
    return value;
}

// Two times, each up to three numbers with one separator after each; the
// minutes after midnight of the first two parts of each.
std::pair<uint16_t, uint16_t> paging_hours(const std::string& text)
{
    size_t k = 0;
    uint16_t minutes[2] = {0, 0};
    for (uint16_t& m : minutes) {
        while (k < text.size() && blank(text[k])) ++k;
        uint16_t part[3] = {0, 0, 0};
        for (int count = 0; count < 3 && k < text.size() && digit(text[k]); ++count) {
            for (; k < text.size() && digit(text[k]); ++k) part[count] = uint16_t(part[count] * 10 + (text[k] - '0'));
            if (k < text.size() && std::strchr(":.,;", text[k])) ++k;
        }
        m = uint16_t(part[0] * 60 + part[1]);
    }
    return {minutes[0], minutes[1]};
}

// How a keyword's value lands in its field, and how the field compares.
enum class Form { text, flag, number8, number16, colour, inactivity, paging, node };

struct Entry {
    const char* keyword;
    Form form;
    void* field;
    size_t size;  // of a text field; the weekday of paging hours
};

template <size_t N>
Entry text(const char* keyword, char (&field)[N])
{
    return {keyword, Form::text, field, N};
}
Entry of(const char* keyword, Form form, void* field) { return {keyword, form, field, 0}; }

std::vector<Entry> keyword_table()
{
    return {
        text("BBSDIR", door.bbs_dir),
        text("LOGFILENAME", door.log_file_name),
        of("DISABLELOGGING", Form::flag, &door.logging_disabled),
        of("MAXIMUMDOORTIME", Form::number16, &door.max_door_time),
        text("SYSOPNAME", door.sysop_name),
        text("SYSTEMNAME", door.system_name),
        of("SWAPPINGDISABLE", Form::flag, &door.swapping_disabled),
        text("SWAPPINGDIR", door.swapping_dir),
        of("SWAPPINGNOEMS", Form::flag, &door.swapping_no_ems),
        of("INACTIVITYTIMEOUT", Form::inactivity, &door.inactivity_timeout),
        of("PAGEDURATION", Form::number8, &door.page_duration),
        of("CHATUSERCOLOUR", Form::colour, &door.chat_user_colour),
        of("CHATSYSOPCOLOUR", Form::colour, &door.chat_sysop_colour),
        of("FILELISTTITLECOLOUR", Form::colour, &door.file_list_title_colour),
        of("FILELISTNAMECOLOUR", Form::colour, &door.file_list_name_colour),
        of("FILELISTSIZECOLOUR", Form::colour, &door.file_list_size_colour),
        of("FILELISTDESCRIPTIONCOLOUR", Form::colour, &door.file_list_description_colour),
        of("FILELISTOFFLINECOLOUR", Form::colour, &door.file_list_offline_colour),
        text("PERSONALITY", door_rt.personality_name),
        of("NOFOSSIL", Form::flag, &door.fossil_disabled),
        of("PAGEPROMPTCOLOUR", Form::colour, &door.page_prompt_colour),
        of("LOCALMODE", Form::flag, &door.local_mode),
        of("POPUPMENUTITLECOLOUR", Form::colour, &door.popup_title_colour),
        of("POPUPMENUBORDERCOLOUR", Form::colour, &door.popup_border_colour),
        of("POPUPMENUTEXTCOLOUR", Form::colour, &door.popup_text_colour),
        of("POPUPMENUKEYCOLOUR", Form::colour, &door.popup_key_colour),
        of("POPUPMENUHIGHLIGHTCOLOUR", Form::colour, &door.popup_highlight_colour),
        of("POPUPMENUHIGHKEYCOLOUR", Form::colour, &door.popup_highkey_colour),
        of("NOFIFO", Form::flag, &door.fifo_disabled),
        of("NODE", Form::node, &door_rt.config_node),
        {"SUNDAYPAGINGHOURS", Form::paging, nullptr, 0},
        {"MONDAYPAGINGHOURS", Form::paging, nullptr, 1},
        {"TUESDAYPAGINGHOURS", Form::paging, nullptr, 2},
        {"WEDNESDAYPAGINGHOURS", Form::paging, nullptr, 3},
        {"THURSDAYPAGINGHOURS", Form::paging, nullptr, 4},
        {"FRIDAYPAGINGHOURS", Form::paging, nullptr, 5},
        {"SATURDAYPAGINGHOURS", Form::paging, nullptr, 6},
    };
}

// The field of the entry against the last value the text gave it.
void check(const Entry& e, const std::string& value, int weekday, bool custom_file)
{
    switch (e.form) {
    case Form::text: {
        // Start-up names the log DOOR.LOG when no name is given.
        const bool log = e.field == door.log_file_name && value.empty();
        if ((log ? "DOOR.LOG" : value.substr(0, e.size - 1)) != static_cast<const char*>(e.field)) fuzz_fail(e.keyword);
        break;
    }
    case Form::flag:
        if (*static_cast<uint8_t*>(e.field) != 1) fuzz_fail(e.keyword);
        break;
    case Form::number8:
        if (*static_cast<uint8_t*>(e.field) != uint8_t(number(value))) fuzz_fail(e.keyword);
        break;
    case Form::number16:
        if (*static_cast<uint16_t*>(e.field) != uint16_t(number(value))) fuzz_fail(e.keyword);
        break;
    case Form::colour: {
        // Start-up puts a default in place of 0.
        const uint8_t colour = door_parse_colour(value.c_str());
        if (colour != 0 && *static_cast<uint8_t*>(e.field) != colour) fuzz_fail(e.keyword);
        break;
    }
    case Form::inactivity: {
        const int16_t seconds = int16_t(number(value));
        if (seconds > 0 && *static_cast<uint16_t*>(e.field) != uint16_t(seconds)) fuzz_fail(e.keyword);
        break;
    }
    case Form::node:
        // A custom drop file's Node line sets it as well.
        if (!custom_file && *static_cast<int16_t*>(e.field) != int16_t(number(value))) fuzz_fail(e.keyword);
        break;
    case Form::paging: {
        if (int(e.size) != weekday) break;
        const auto hours = paging_hours(value);
        if (door.paging_start != hours.first || door.paging_end != hours.second) fuzz_fail(e.keyword);
        break;
    }
    }
}

void check_against_model(const std::string& text, int weekday)
{
    const std::vector<Entry> table = keyword_table();
    std::vector<const std::string*> last(table.size(), nullptr);
    const std::vector<Line> lines = model_lines(text);
    bool custom_file = false;
    for (const Line& line : lines) {
        custom_file = custom_file || line.keyword == "CUSTOMFILENAME";
        for (size_t i = 0; i < table.size(); ++i)
            if (line.keyword == table[i].keyword) last[i] = &line.value;
    }
    for (size_t i = 0; i < table.size(); ++i)
        if (last[i]) check(table[i], *last[i], weekday, custom_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    // In the temporary directory for the run: the bare name and the custom
    // drop file are sought there.
    if (chdir(fuzz_directory.c_str()) != 0) std::abort();
    if (!fuzz_write_file(config_path, data, size)) {
        if (chdir(started_in.c_str()) != 0) std::abort();
        return 0;
    }
    std::free(door.input_key_array);
    std::free(door.input_source_array);
    door_runtime_reset();
    door_rt.exit_hook_pending = 0;  // the program never ends through it here
    door.disable_flags = 1;         // no drop file: the configuration alone
    door.config_reader = door_read_config;
    door.config_file_name = config_path.c_str();
    const int weekday = clock_today().weekday;
    door_init();
    check_against_model(std::string(reinterpret_cast<const char*>(data), size), weekday);
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    if (chdir(started_in.c_str()) != 0) std::abort();
    return 0;
}
