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

const char* const door_builtin_config_keywords[47] = {
    "Node",
    "BBSDir",
    "DoorDir",
    "LogFileName",
    "DisableLogging",
    "SundayPagingHours",
    "MondayPagingHours",
    "TuesdayPagingHours",
    "WednesdayPagingHours",
    "ThursdayPagingHours",
    "FridayPagingHours",
    "SaturdayPagingHours",
    "MaximumDoorTime",
    "SysopName",
    "SystemName",
    "SwappingDisable",
    "SwappingDir",
    "SwappingNoEMS",
    "LockedBPS",
    "SerialPort",
    "CustomFileName",
    "CustomFileLine",
    "InactivityTimeout",
    "PageDuration",
    "ChatUserColour",
    "ChatSysopColour",
    "FileListTitleColour",
    "FileListNameColour",
    "FileListSizeColour",
    "FileListDescriptionColour",
    "FileListOfflineColour",
    "Personality",
    "NoFossil",
    "PortAddress",
    "PortIRQ",
    "ReceiveBuffer",
    "TransmitBuffer",
    "PagePromptColour",
    "LocalMode",
    "PopupMenuTitleColour",
    "PopupMenuBorderColour",
    "PopupMenuTextColour",
    "PopupMenuKeyColour",
    "PopupMenuHighlightColour",
    "PopupMenuHighKeyColour",
    "NoFIFO",
    "FIFOTriggerSize",
};

const char* const door_builtin_custom_line_keywords[25] = {
    "Ignore",        "ComPort",       "FossilPort",     "ModemBPS",      "LocalMode",
    "UserName",      "UserFirstName", "UserLastName",   "Alias",         "HoursLeft",
    "MinutesLeft",   "SecondsLeft",   "ANSI",           "AVATAR",        "PagePausing",
    "ScreenLength",  "ScreenClearing", "Security",      "City",          "Node",
    "SysopName",     "SysopFirstName", "SysopLastName", "SystemName",    "RIP",
};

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

enum Keyword {
    kw_node, kw_bbs_dir, kw_door_dir, kw_log_file_name, kw_disable_logging,
    kw_sunday_paging, kw_saturday_paging = kw_sunday_paging + 6,
    kw_maximum_door_time, kw_sysop_name, kw_system_name, kw_swapping_disable,
    kw_swapping_dir, kw_swapping_no_ems, kw_locked_bps, kw_serial_port,
    kw_custom_file_name, kw_custom_file_line, kw_inactivity_timeout, kw_page_duration,
    kw_chat_user_colour, kw_chat_sysop_colour, kw_file_list_title_colour,
    kw_file_list_name_colour, kw_file_list_size_colour, kw_file_list_description_colour,
    kw_file_list_offline_colour, kw_personality, kw_no_fossil, kw_port_address, kw_port_irq,
    kw_receive_buffer, kw_transmit_buffer, kw_page_prompt_colour, kw_local_mode,
    kw_popup_title_colour, kw_popup_border_colour, kw_popup_text_colour, kw_popup_key_colour,
    kw_popup_highlight_colour, kw_popup_highkey_colour, kw_no_fifo, kw_fifo_trigger_size,
};
static_assert(kw_fifo_trigger_size == 46);

enum CustomKind {
    ck_ignore, ck_com_port, ck_fossil_port, ck_modem_bps, ck_local_mode, ck_user_name,
    ck_user_first_name, ck_user_last_name, ck_alias, ck_hours_left, ck_minutes_left,
    ck_seconds_left, ck_ansi, ck_avatar, ck_page_pausing, ck_screen_length, ck_screen_clearing,
    ck_security, ck_city, ck_node, ck_sysop_name, ck_sysop_first_name, ck_sysop_last_name,
    ck_system_name, ck_rip,
};
static_assert(ck_rip == 24);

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

// The colour field each colour keyword sets.
uint8_t* colour_field(int index)
{
    switch (index) {
    case kw_chat_user_colour: return &door.chat_user_colour;
    case kw_chat_sysop_colour: return &door.chat_sysop_colour;
    case kw_file_list_title_colour: return &door.file_list_title_colour;
    case kw_file_list_name_colour: return &door.file_list_name_colour;
    case kw_file_list_size_colour: return &door.file_list_size_colour;
    case kw_file_list_description_colour: return &door.file_list_description_colour;
    case kw_file_list_offline_colour: return &door.file_list_offline_colour;
    case kw_page_prompt_colour: return &door.page_prompt_colour;
    case kw_popup_title_colour: return &door.popup_title_colour;
    case kw_popup_border_colour: return &door.popup_border_colour;
    case kw_popup_text_colour: return &door.popup_text_colour;
    case kw_popup_key_colour: return &door.popup_key_colour;
    case kw_popup_highlight_colour: return &door.popup_highlight_colour;
    case kw_popup_highkey_colour: return &door.popup_highkey_colour;
    default: return nullptr;
    }
}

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
    door.user_attribute = 6;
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

void apply_custom_line(ConfigRun& run, const char* value)
{
    if (!door_rt.custom_info_stream) return;
    char* line = run.custom;
    if (!read_custom_line(line)) return;

    char kind_word[257];
    text_copy(kind_word, sizeof kind_word, value);
    ascii_upper_case(kind_word);
    int kind = -1;
    for (int i = 0; i < door_custom_line_kind_count; ++i)
        if (std::strcmp(kind_word, door.custom_line_keywords[i]) == 0) {
            kind = i;
            break;
        }

    const char* position = line;
    switch (kind) {
    case ck_com_port: door.port_number = uint8_t(door_parse_number(line) - 1); break;
    case ck_fossil_port: door.port_number = uint8_t(door_parse_number(line)); break;
    case ck_modem_bps: door.baud_rate = door_parse_number(line); break;
    case ck_local_mode:
        if (door_parse_bool(line)) door.baud_rate = 0;
        break;
    case ck_user_name:
    case ck_user_first_name:
        set_name_form(door.user_name, sizeof door.user_name, line, 34);
        break;
    case ck_user_last_name: append_name_form(door.user_name, sizeof door.user_name, line); break;
    case ck_alias: set_name_form(door.user_alias, sizeof door.user_alias, line, 35); break;
    case ck_hours_left: {
        DoorTimeParts t = door_parse_time(&position);
        add_minutes_left(int64_t(t.part[0]) * 60);
        break;
    }
    case ck_minutes_left: {
        DoorTimeParts t = door_parse_time(&position);
        int add = t.count >= 2 ? t.part[0] * 60 + t.part[1] : t.part[0];
        add_minutes_left(add);
        break;
    }
    case ck_seconds_left: {
        DoorTimeParts t = door_parse_time(&position);
        int add = 0;
        if (t.count == 1) add = t.part[0] / 60;
        if (t.count == 2) add = t.part[0] + t.part[1] / 60;
        if (t.count == 3) add = t.part[0] * 60 + t.part[1] + t.part[2] / 60;
        add_minutes_left(add);
        break;
    }
    case ck_ansi: door.user_ansi = door_parse_bool(line); break;
    case ck_avatar: door.user_avatar = door_parse_bool(line); break;
    case ck_page_pausing: door.page_pausing = door_parse_bool(line); break;
    case ck_screen_length: door.user_screen_length = uint16_t(door_parse_number(line)); break;
    case ck_screen_clearing:
        if (door_parse_bool(line))
            door.user_attribute |= 0x02;
        else
            door.user_attribute &= uint8_t(~0x02);
        break;
    case ck_security: door.user_security = uint16_t(door_parse_number(line)); break;
    case ck_city: set_name_form(door.user_location, sizeof door.user_location, line, 25); break;
    case ck_node: door_rt.config_node = int16_t(door_parse_number(line)); break;
    case ck_sysop_name:
    case ck_sysop_first_name:
        set_name_form(door.sysop_name, sizeof door.sysop_name, line, 38);
        break;
    case ck_sysop_last_name: append_name_form(door.sysop_name, sizeof door.sysop_name, line); break;
    case ck_system_name: text_copy(door.system_name, line); break;
    case ck_rip: door.user_rip = door_parse_bool(line); break;
    default: break;  // Ignore, or a word that names no kind: the line is consumed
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

void apply_keyword(ConfigRun& run, int index, const char* value)
{
    if (uint8_t* colour = colour_field(index)) {
        *colour = door_parse_colour(value);
        return;
    }
    if (index >= kw_sunday_paging && index <= kw_saturday_paging) {
        if (run.today.weekday != index - kw_sunday_paging) return;
        const char* position = value;
        DoorTimeParts start = door_parse_time(&position);
        DoorTimeParts end = door_parse_time(&position);
        run.paging_start = uint16_t(start.part[0] * 60 + start.part[1]);
        run.paging_end = uint16_t(end.part[0] * 60 + end.part[1]);
        run.paging_given = true;
        return;
    }
    switch (index) {
    case kw_node: door_rt.config_node = int16_t(door_parse_number(value)); break;
    case kw_bbs_dir: text_copy(door.bbs_dir, value); break;
    case kw_door_dir: set_door_dir(run, value); break;
    case kw_log_file_name: text_copy(door.log_file_name, value); break;
    case kw_disable_logging: door.logging_disabled = 1; break;
    case kw_maximum_door_time: door.max_door_time = uint16_t(door_parse_number(value)); break;
    case kw_sysop_name:
        text_copy(door.config_sysop_name, value);
        run.sysop_name_given = true;
        break;
    case kw_system_name:
        text_copy(door.config_system_name, value);
        run.system_name_given = true;
        break;
    case kw_swapping_disable: door.swapping_disabled = 1; break;
    case kw_swapping_dir: text_copy(door.swapping_dir, value); break;
    case kw_swapping_no_ems: door.swapping_no_ems = 1; break;
    case kw_locked_bps: door_rt.locked_baud = door_parse_number(value); break;
    case kw_serial_port: door_rt.forced_port = uint8_t(door_parse_number(value)); break;
    case kw_custom_file_name: open_custom_file(run, value); break;
    case kw_custom_file_line: apply_custom_line(run, value); break;
    case kw_inactivity_timeout:
        run.inactivity = int16_t(door_parse_number(value));
        if (run.inactivity < 0) run.inactivity = 0;
        run.inactivity_given = true;
        break;
    case kw_page_duration:
        run.page_duration = uint8_t(door_parse_number(value));
        run.page_duration_given = true;
        break;
    case kw_personality: text_copy(door_rt.personality_name, value); break;
    case kw_no_fossil: door.fossil_disabled = 1; break;
    case kw_port_address: door.port_address = door_parse_hex(value); break;
    case kw_port_irq: door.port_irq = uint8_t(door_parse_number(value)); break;
    case kw_receive_buffer: door.receive_buffer_size = uint16_t(door_parse_number(value)); break;
    case kw_transmit_buffer: door.transmit_buffer_size = uint16_t(door_parse_number(value)); break;
    case kw_local_mode: door.local_mode = 1; break;
    case kw_no_fifo: door.fifo_disabled = 1; break;
    case kw_fifo_trigger_size: door.fifo_trigger_size = uint8_t(door_parse_number(value)); break;
    default: break;
    }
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
    const char* bare = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == ':') bare = p + 1;
    return bare ? plain_only(dos_fopen(bare, "r"), not_plain) : nullptr;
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
                    apply_keyword(run, i, scanner.value);
            if (line_hook) line_hook(scanner.keyword, scanner.value);
        }
        if (c == -1) break;
    }
}

}  // namespace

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
