// The door's configuration file of keywords: the line scanner, the value
// forms, the keywords' effects, the custom drop file the file may describe,
// and the settings applied after the rest of start-up has run.
#include "door/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/config_scanner.h"
#include "door/control.h"
#include "door/drop_file.h"
#include "door/drop_file_formats.h"
#include "door/init.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/host/fixed_text.h"
#include "platform/host/process.h"
#include "term/colour.h"
#include "term/words.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Value forms.

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_to_digit(const char* text)
{
    while (*text && !is_digit(*text)) ++text;
    return text;
}

int hex_digit(char c)
{
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t door_parse_number(const char* text)
{
    uint32_t value = 0;
    for (text = skip_to_digit(text); is_digit(*text); ++text)
        value = value * 10 + uint32_t(*text - '0');
    return value;
}

uint16_t door_parse_hex(const char* text)
{
    uint16_t value = 0;
    for (text = skip_to_digit(text); hex_digit(*text) >= 0; ++text)
        value = uint16_t(value * 16 + hex_digit(*text));
    return value;
}

uint8_t door_parse_bool(const char* text)
{
    while (is_blank(*text)) ++text;
    return *text && std::strchr("1GTYgty", *text) ? 1 : 0;
}

DoorTimeParts door_parse_time(const char** position)
{
    DoorTimeParts parts{};
    const char* p = *position;
    while (is_blank(*p)) ++p;
    while (parts.count < 3 && is_digit(*p)) {
        uint16_t value = 0;
        for (; is_digit(*p); ++p) value = uint16_t(value * 10 + (*p - '0'));
        parts.part[parts.count++] = value;
        if (*p == ':' || *p == '.' || *p == ',' || *p == ';') ++p;
    }
    *position = p;
    return parts;
}

// ---------------------------------------------------------------------------
// The reader.

namespace {

// The reader's state for one run.
struct ConfigRun {
    LocalDate today;
    char custom[256];
    char door_dir[80];
    uint16_t paging_start, paging_end;
    int16_t inactivity;
    uint8_t page_duration;
    bool door_dir_given, paging_given, inactivity_given, page_duration_given;
    bool sysop_name_given, system_name_given;
};

// How a keyword's value is taken. The first kinds fill the row's field;
// the rest have handling of their own.
enum class Take : uint8_t {
    text,              // the value, cut to the field
    name,              // a name in proper case, cut to the row's limit
    name_part,         // a further part of a name: a blank, then the part in proper case
    flag,              // 1, whatever the value
    yes_no,            // door_parse_bool
    yes_no_bit,        // the row's bit of the field, set or cleared by door_parse_bool
    number8,           // door_parse_number, cut to the field's width
    number16,
    number32,
    signed16,
    port_from_one,     // door_parse_number less one (COM1 is port 0)
    hex16,             // door_parse_hex
    colour,            // door_parse_colour
    paging,            // the paging hours of the row's weekday
    door_dir,
    custom_file_name,
    custom_file_line,
    inactivity,
    page_duration,
    local_line,        // a yes makes the session local
    hours_left,        // added to the minutes left
    minutes_left,
    seconds_left,
    ignore,
};

// One keyword: its built-in word, how its value is taken and where it goes.
struct KeywordRow {
    const char* word;
    Take take;
    void* field = nullptr;  // the kinds that fill one: its type follows the kind
    uint16_t size = 0;      // the bytes of a text field
    uint8_t detail = 0;     // a name's limit, paging hours' weekday, a yes/no bit
    bool ConfigRun::*given = nullptr;  // marked as read, for a setting applied after start-up
};

// The rows with a field are made by these, so that the field's type always
// fits the kind; a row of its own handling is its word and kind alone.
template <size_t N>
constexpr KeywordRow as_text(const char* word, char (&field)[N], bool ConfigRun::*given = nullptr)
{
    return {word, Take::text, field, uint16_t(N), 0, given};
}
template <size_t N>
constexpr KeywordRow as_name(const char* word, char (&field)[N], uint8_t limit)
{
    return {word, Take::name, field, uint16_t(N), limit};
}
template <size_t N>
constexpr KeywordRow as_name_part(const char* word, char (&field)[N])
{
    return {word, Take::name_part, field, uint16_t(N)};
}
constexpr KeywordRow as_flag(const char* word, uint8_t& field) { return {word, Take::flag, &field}; }
constexpr KeywordRow as_yes_no(const char* word, uint8_t& field) { return {word, Take::yes_no, &field}; }
constexpr KeywordRow as_yes_no_bit(const char* word, uint8_t& field, uint8_t bit)
{
    return {word, Take::yes_no_bit, &field, 0, bit};
}
constexpr KeywordRow as_number(const char* word, uint8_t& field) { return {word, Take::number8, &field}; }
constexpr KeywordRow as_number(const char* word, uint16_t& field) { return {word, Take::number16, &field}; }
constexpr KeywordRow as_number(const char* word, uint32_t& field) { return {word, Take::number32, &field}; }
constexpr KeywordRow as_number(const char* word, int16_t& field) { return {word, Take::signed16, &field}; }
constexpr KeywordRow as_port_from_one(const char* word, uint8_t& field)
{
    return {word, Take::port_from_one, &field};
}
constexpr KeywordRow as_hex(const char* word, uint16_t& field) { return {word, Take::hex16, &field}; }
constexpr KeywordRow as_colour(const char* word, uint8_t& field) { return {word, Take::colour, &field}; }
constexpr KeywordRow as_paging(const char* word, uint8_t weekday)
{
    return {word, Take::paging, nullptr, 0, weekday};
}

// The configuration keywords, in the order of door.config_keywords.
constexpr KeywordRow config_rows[] = {
    as_number("Node", door_rt.config_node),
    as_text("BBSDir", door.bbs_dir),
    {"DoorDir", Take::door_dir},  // changed to once start-up is done
    as_text("LogFileName", door.log_file_name),
    as_flag("DisableLogging", door.logging_disabled),
    as_paging("SundayPagingHours", 0),
    as_paging("MondayPagingHours", 1),
    as_paging("TuesdayPagingHours", 2),
    as_paging("WednesdayPagingHours", 3),
    as_paging("ThursdayPagingHours", 4),
    as_paging("FridayPagingHours", 5),
    as_paging("SaturdayPagingHours", 6),
    as_number("MaximumDoorTime", door.max_door_time),
    as_text("SysopName", door.config_sysop_name, &ConfigRun::sysop_name_given),
    as_text("SystemName", door.config_system_name, &ConfigRun::system_name_given),
    as_flag("SwappingDisable", door.swapping_disabled),
    as_text("SwappingDir", door.swapping_dir),
    as_flag("SwappingNoEMS", door.swapping_no_ems),
    as_number("LockedBPS", door_rt.locked_baud),
    as_number("SerialPort", door_rt.forced_port),
    {"CustomFileName", Take::custom_file_name},  // a drop file of the sysop's layout
    {"CustomFileLine", Take::custom_file_line},  // its next line, of the kind named
    {"InactivityTimeout", Take::inactivity},  // seconds; set after start-up unless 0
    {"PageDuration", Take::page_duration},  // set after start-up
    as_colour("ChatUserColour", door.chat_user_colour),
    as_colour("ChatSysopColour", door.chat_sysop_colour),
    as_colour("FileListTitleColour", door.file_list_title_colour),
    as_colour("FileListNameColour", door.file_list_name_colour),
    as_colour("FileListSizeColour", door.file_list_size_colour),
    as_colour("FileListDescriptionColour", door.file_list_description_colour),
    as_colour("FileListOfflineColour", door.file_list_offline_colour),
    as_text("Personality", door_rt.personality_name),
    as_flag("NoFossil", door.fossil_disabled),
    as_hex("PortAddress", door.port_address),
    as_number("PortIRQ", door.port_irq),
    as_number("ReceiveBuffer", door.receive_buffer_size),
    as_number("TransmitBuffer", door.transmit_buffer_size),
    as_colour("PagePromptColour", door.page_prompt_colour),
    as_flag("LocalMode", door.local_mode),
    as_colour("PopupMenuTitleColour", door.popup_title_colour),
    as_colour("PopupMenuBorderColour", door.popup_border_colour),
    as_colour("PopupMenuTextColour", door.popup_text_colour),
    as_colour("PopupMenuKeyColour", door.popup_key_colour),
    as_colour("PopupMenuHighlightColour", door.popup_highlight_colour),
    as_colour("PopupMenuHighKeyColour", door.popup_highkey_colour),
    as_flag("NoFIFO", door.fifo_disabled),
    as_number("FIFOTriggerSize", door.fifo_trigger_size),
};

// The kinds of a custom drop file's lines, in the order of
// door.custom_line_keywords.
constexpr KeywordRow custom_line_rows[] = {
    {"Ignore", Take::ignore},
    as_port_from_one("ComPort", door.port_number),
    as_number("FossilPort", door.port_number),
    as_number("ModemBPS", door.baud_rate),
    {"LocalMode", Take::local_line},
    as_name("UserName", door.user_name, 34),
    as_name("UserFirstName", door.user_name, 34),
    as_name_part("UserLastName", door.user_name),
    as_name("Alias", door.user_alias, 35),
    {"HoursLeft", Take::hours_left},
    {"MinutesLeft", Take::minutes_left},
    {"SecondsLeft", Take::seconds_left},
    as_yes_no("ANSI", door.user_ansi),
    as_yes_no("AVATAR", door.user_avatar),
    as_yes_no("PagePausing", door.page_pausing),
    as_number("ScreenLength", door.user_screen_length),
    as_yes_no_bit("ScreenClearing", door.user_attribute, user_attribute_clear_screen),
    as_number("Security", door.user_security),
    as_name("City", door.user_location, 25),
    as_number("Node", door_rt.config_node),
    as_name("SysopName", door.sysop_name, 38),
    as_name("SysopFirstName", door.sysop_name, 38),
    as_name_part("SysopLastName", door.sysop_name),
    as_text("SystemName", door.system_name),
    as_yes_no("RIP", door.user_rip),
};

// The built-in words of a table, for the public arrays.
template <size_t N>
struct KeywordWords {
    const char* words[N];
    constexpr explicit KeywordWords(const KeywordRow (&rows)[N]) : words()
    {
        for (size_t i = 0; i < N; ++i) words[i] = rows[i].word;
    }
};
constexpr KeywordWords config_words(config_rows);
constexpr KeywordWords custom_line_words(custom_line_rows);

void set_name_form(char* field, size_t size, const char* line, size_t limit)
{
    text_copy(field, limit + 1 < size ? limit + 1 : size, line);
    door_proper_name(field);
}

void append_name_form(char* field, size_t size, const char* line)
{
    char part[256];
    text_copy(part, sizeof part, line);
    door_proper_name(part);
    text_append(field, size, " ");
    text_append(field, size, part);
}

void open_custom_file(ConfigRun& run, const char* name)
{
    if (door_rt.custom_info_stream || door.local_mode) return;
    const char* names[1] = {name};
    DosStream* stream = nullptr;
    if (door_find_info_file(names, 1, run.custom, nullptr, &stream) == 0xFF) return;
    // A file larger than any drop file is not one.
    if (!door_drop_file_fits(stream)) {
        dos_fclose(stream);
        return;
    }
    door_rt.custom_info_stream = stream;
    door.info_type = info_custom;
    door.user_attribute = user_attribute_default;
    door.user_screen_length = 23;
    door.user_ansi = 1;
    door.user_rip = 0;
    door.user_avatar = 0;
    door.page_pausing = 1;
    door.page_duration = 15;
    door.user_time_left = 0;
    text_copy(door.user_name, "Unknown User");
    text_copy(door.user_location, "Unknown Location");
    door.user_security = 1;
}

// Reads the next custom line as text mode would (CR LF ends a line as LF
// does, Ctrl-Z ends the text), up to 254 characters without its line end;
// the rest of a longer line is skipped. False at the end of the text.
bool read_custom_line(char* line)
{
    DosStream* stream = door_rt.custom_info_stream;
    int length = 0;
    int c, previous = -1;
    bool any = false;
    while ((c = dos_fgetc(stream)) != -1) {
        if (c == 0x1A) {
            dos_fseek(stream, 0, SEEK_END);
            break;
        }
        any = true;
        if (c == '\n') break;
        if (length < 254) line[length++] = char(c);
        previous = c;
    }
    // The CR of a CR LF stored as the line's last character.
    if (c == '\n' && previous == '\r' && length > 0 && line[length - 1] == '\r') --length;
    line[length] = '\0';
    return any;
}

// Adds to the caller's minutes left, held to 32 bits.
void add_minutes_left(int64_t minutes)
{
    int64_t left = int64_t(door.user_time_left) + minutes;
    door.user_time_left = int32_t(left > INT32_MAX ? INT32_MAX : left);
}

// The minutes that a HoursLeft, MinutesLeft or SecondsLeft line adds.
int64_t minutes_given(Take take, const char* line)
{
    DoorTimeParts t = door_parse_time(&line);
    switch (take) {
    case Take::hours_left: return int64_t(t.part[0]) * 60;
    case Take::minutes_left: return t.count >= 2 ? t.part[0] * 60 + t.part[1] : t.part[0];
    default:
        if (t.count == 1) return t.part[0] / 60;
        if (t.count == 2) return t.part[0] + t.part[1] / 60;
        if (t.count == 3) return t.part[0] * 60 + t.part[1] + t.part[2] / 60;
        return 0;
    }
}

void take_value(ConfigRun& run, const KeywordRow& row, const char* value);

// The next line of the custom drop file, taken as the kind the value names;
// a word that names no kind consumes the line.
void apply_custom_line(ConfigRun& run, const char* value)
{
    if (!door_rt.custom_info_stream) return;
    char* line = run.custom;
    if (!read_custom_line(line)) return;

    char kind_word[257];
    text_copy(kind_word, sizeof kind_word, value);
    ascii_upper_case(kind_word);
    for (int i = 0; i < door_custom_line_kind_count; ++i)
        if (std::strcmp(kind_word, door.custom_line_keywords[i]) == 0) {
            take_value(run, custom_line_rows[i], line);
            return;
        }
}

void set_door_dir(ConfigRun& run, const char* value)
{
    text_copy(run.door_dir, value);
    size_t length = std::strlen(run.door_dir);
    if (length > 1 && run.door_dir[length - 1] == '\\' && run.door_dir[length - 2] != ':')
        run.door_dir[length - 1] = '\0';
    if (door_rt.saved_directory.empty()) {
        DosDirectoryMark start;
        if (dos_mark_directory(start)) {
            door_rt.saved_directory = start.host;
            door_rt.saved_drive = start.drive;
        }
    }
    run.door_dir_given = true;
}

void set_paging_hours(ConfigRun& run, int weekday, const char* value)
{
    if (run.today.weekday != weekday) return;
    const char* position = value;
    DoorTimeParts start = door_parse_time(&position);
    DoorTimeParts end = door_parse_time(&position);
    run.paging_start = uint16_t(start.part[0] * 60 + start.part[1]);
    run.paging_end = uint16_t(end.part[0] * 60 + end.part[1]);
    run.paging_given = true;
}

template <typename T>
T& field_of(const KeywordRow& row)
{
    return *static_cast<T*>(row.field);
}

// Takes a keyword's value as its row says.
void take_value(ConfigRun& run, const KeywordRow& row, const char* value)
{
    switch (row.take) {
    case Take::text: text_copy(static_cast<char*>(row.field), row.size, value); break;
    case Take::name: set_name_form(static_cast<char*>(row.field), row.size, value, row.detail); break;
    case Take::name_part: append_name_form(static_cast<char*>(row.field), row.size, value); break;
    case Take::flag: field_of<uint8_t>(row) = 1; break;
    case Take::yes_no: field_of<uint8_t>(row) = door_parse_bool(value); break;
    case Take::yes_no_bit:
        if (door_parse_bool(value))
            field_of<uint8_t>(row) |= row.detail;
        else
            field_of<uint8_t>(row) &= uint8_t(~row.detail);
        break;
    case Take::number8: field_of<uint8_t>(row) = uint8_t(door_parse_number(value)); break;
    case Take::number16: field_of<uint16_t>(row) = uint16_t(door_parse_number(value)); break;
    case Take::number32: field_of<uint32_t>(row) = door_parse_number(value); break;
    case Take::signed16: field_of<int16_t>(row) = int16_t(door_parse_number(value)); break;
    case Take::port_from_one: field_of<uint8_t>(row) = uint8_t(door_parse_number(value) - 1); break;
    case Take::hex16: field_of<uint16_t>(row) = door_parse_hex(value); break;
    case Take::colour: field_of<uint8_t>(row) = door_parse_colour(value); break;
    case Take::paging: set_paging_hours(run, row.detail, value); break;
    case Take::door_dir: set_door_dir(run, value); break;
    case Take::custom_file_name: open_custom_file(run, value); break;
    case Take::custom_file_line: apply_custom_line(run, value); break;
    case Take::inactivity:
        run.inactivity = int16_t(door_parse_number(value));
        if (run.inactivity < 0) run.inactivity = 0;
        run.inactivity_given = true;
        break;
    case Take::page_duration:
        run.page_duration = uint8_t(door_parse_number(value));
        run.page_duration_given = true;
        break;
    case Take::local_line:
        if (door_parse_bool(value)) door.baud_rate = 0;
        break;
    case Take::hours_left:
    case Take::minutes_left:
    case Take::seconds_left: add_minutes_left(minutes_given(row.take, value)); break;
    case Take::ignore: break;
    }
    if (row.given) run.*row.given = true;
}

// Only a plain file is read: a device or FIFO of that name (VESK.CFG ->
// /dev/zero) would never end, or never come.
DosStream* plain_only(DosStream* stream, bool& not_plain)
{
    if (!stream || dos_is_plain_file(stream)) return stream;
    dos_fclose(stream);
    not_plain = true;
    return nullptr;
}

DosStream* open_config_file(const char* name, bool& not_plain)
{
    not_plain = false;
    // A name that begins with "/" is a host path, as a shell gives it; it is
    // taken as it stands, whatever drive C: maps to.
    DosStream* stream = name[0] == '/' ? plain_only(dos_fopen_host(name, "r"), not_plain) : nullptr;
    if (!stream) stream = plain_only(dos_fopen(name, "r"), not_plain);
    if (stream) return stream;
    // Then the bare name in the current directory: the part after the last
    // backslash or colon (a slash is not cut at here).
    size_t bare = text_path_name_start(name, "\\:");
    return bare ? plain_only(dos_fopen(name + bare, "r"), not_plain) : nullptr;
}

void read_lines(ConfigRun& run, DosStream* stream, DoorConfigLineHook line_hook)
{
    for (auto& word : door.config_keywords) ascii_upper_case(word);
    for (auto& word : door.custom_line_keywords) ascii_upper_case(word);

    // A UTF-8 byte-order mark, as Windows editors write it, is not part of
    // the first line; bytes that only begin like one are read as they are.
    static const int bom[3] = {0xEF, 0xBB, 0xBF};
    int head[3];
    int head_length = 0;
    while (head_length < 3 && (head[head_length] = dos_fgetc(stream)) == bom[head_length])
        ++head_length;
    int replay = head_length == 3 ? 0 : head_length + 1;  // the mismatch too
    int replayed = 0;

    ConfigLineScanner scanner;
    for (;;) {
        int c = replayed < replay ? head[replayed++] : dos_fgetc(stream);
        bool line = c == -1 ? (scanner.pending() && scanner.finish()) : scanner.feed(c);
        if (line) {
            for (int i = 0; i < door_config_keyword_count; ++i)
                if (std::strcmp(scanner.keyword, door.config_keywords[i]) == 0)
                    take_value(run, config_rows[i], scanner.value);
            if (line_hook) line_hook(scanner.keyword, scanner.value);
        }
        if (c == -1) break;
    }
}

}  // namespace

const char* const (&door_builtin_config_keywords)[door_config_keyword_count] = config_words.words;
const char* const (&door_builtin_custom_line_keywords)[door_custom_line_kind_count] =
    custom_line_words.words;

ConfigFileState door_config_file_state(const char* name)
{
    bool not_plain = false;
    DosStream* stream = name ? open_config_file(name, not_plain) : nullptr;
    if (stream) dos_fclose(stream);
    return stream ? ConfigFileState::plain : not_plain ? ConfigFileState::not_plain : ConfigFileState::missing;
}

bool door_config_file_exists(const char* name) { return door_config_file_state(name) == ConfigFileState::plain; }

void door_read_config()
{
    DoorConfigLineHook line_hook = door.config_line_hook;
    door_rt.config_in_progress = 1;
    ConfigRun run{};
    run.today = clock_today();

    const char* name = door.config_file_name ? door.config_file_name : "door.cfg";
    bool not_plain = false;
    DosStream* stream = open_config_file(name, not_plain);
    if (stream) {
        read_lines(run, stream, line_hook);
        dos_fclose(stream);
    } else {
        door.last_error = error_no_file;
        if (not_plain) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "Configuration file is not a plain file, going on without it: %.400s\n", name);
            host_print_error(message);
        }
    }
    if (door_rt.custom_info_stream) {
        dos_fclose(door_rt.custom_info_stream);
        door_rt.custom_info_stream = nullptr;
    }

    door_rt.config_in_progress = 0;
    door_rt.init_from_config = 1;
    door_init();
    door_rt.init_from_config = 0;

    if (run.paging_given) {
        door.paging_start = run.paging_start;
        door.paging_end = run.paging_end;
    }
    if (run.inactivity_given && run.inactivity != 0)
        door.inactivity_timeout = uint16_t(run.inactivity);
    if (run.sysop_name_given) text_copy(door.sysop_name, door.config_sysop_name);
    if (run.system_name_given) text_copy(door.system_name, door.config_system_name);
    if (run.page_duration_given) door.page_duration = run.page_duration;
    if (run.door_dir_given) dos_change_directory(run.door_dir);
}

}  // namespace vesk
