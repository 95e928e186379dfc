// Start-up of the door runtime: the first stage fills the word tables and
// hands over to the configuration reader, which re-enters door_init; the
// rest picks the node, takes the heap blocks, reads the drop file, applies
// defaults and the door's time limit, opens the line and the local screen,
// installs the status line and registers the end-of-program handler.
#include "door/init.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "door/config.h"
#include "door/control.h"
#include "door/drop_file.h"
#include "door/runtime.h"
#include "door/exitinfo.h"
#include "door/exit.h"
#include "door/log.h"
#include "door/texts.h"
#include "platform/host/ascii_text.h"
#include "platform/host/clock.h"
#include "platform/console/console.h"
#include "platform/console/console_socket.h"
#include "platform/host/fatal_signal.h"
#include "platform/host/fixed_text.h"
#include "platform/host/idle.h"
#include "platform/host/line.h"
#include "platform/host/process.h"
#include "platform/console/screen_dump.h"
#include "screen/screen.h"
#include "serial/serial.h"
#include "session/kernel.h"
#include "session/status_line.h"
#include "term/colour.h"
#include "term/input.h"
#include "term/output.h"

namespace vesk {

namespace {

const char fatal_memory[] = "Critical Error [RavoDodoz]: Not enough memory.\n";
const char fatal_drop_file[] =
    "Critical Error [RavoDodoz]: Unable to read door information (drop) file.\n";

[[noreturn]] void fatal(const char* text)
{
    host_print(text);
    // No session was set up: the end-of-program handler, registered by an
    // earlier session, must not write a drop file back or close the line.
    door_rt.runtime_started = 0;
    host_exit(door.errorlevel_critical);
}

void fill_empty_words(char (*slots)[door_keyword_size], const char* const* words, int count)
{
    for (int i = 0; i < count; ++i)
        if (slots[i][0] == '\0') text_copy(slots[i], door_keyword_size, words[i]);
}

void take_line_slots()
{
    for (char*& slot : door.line_slots) {
        if (!slot) slot = static_cast<char*>(std::malloc(door_line_slot_size));
        if (!slot) fatal(fatal_memory);
        slot[0] = '\0';
    }
}

void take_input_arrays()
{
    uint16_t slots = door.input_buffer_size ? door.input_buffer_size : 256;
    // A restarted session takes the arrays again; the old ones go back first.
    std::free(door.input_key_array);
    std::free(door.input_source_array);
    door.input_key_array = static_cast<uint8_t*>(std::malloc(slots));
    door.input_source_array = static_cast<uint8_t*>(std::malloc(slots));
    if (!door.input_key_array || !door.input_source_array) fatal(fatal_memory);
    door.input_buffer_slots = slots;
    door_input_reset();
}

void start_local_session()
{
    door.info_type = info_none;
    door.baud_rate = 0;
    door.user_ansi = 1;
    door.user_time_left = 60;
    if (door.config_system_name[0])
        text_copy(door.user_location, door.config_system_name);
    else if (door.system_name[0])
        text_copy(door.user_location, door.system_name);
    else
        text_copy(door.user_location, "Unknown Location");
}

void finish_start_up();

// Steps from the start time to the drop file; ends in the second stage. No
// DESQview, Windows or OS/2 runs under this door on this host to be found
// first: the host's idle wait releases the processor.
void door_init_session()
{
    door_rt.session_set_up = 1;
    door.door_start_time = clock_steady_seconds();
    take_line_slots();

    if (const char* task = host_getenv("TASK"))
        door.node_number = uint16_t(ascii_leading_number(task));
    else if (door_rt.config_node != -1)
        door.node_number = uint16_t(door_rt.config_node);
    else if (door.node_number == 0)
        door.node_number = 1;

    static const uint8_t frame[6] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
    std::memcpy(door.box_chars, frame, sizeof frame);

    if (door.info_type == info_custom) {
        if (door.user_time_left == 0) door.user_time_left = 30;
        if (door.port_number == door_no_port) door.baud_rate = 0;
    } else {
        door.user_ansi = 0;
        door.user_avatar = 0;
        door.user_rip = 0;
        door.user_attribute = user_attribute_default;
        door.user_screen_length = 23;
        door.page_pausing = 1;
        door.page_duration = 15;
    }

    take_input_arrays();

    door.user_wants_chat = 0;
    door.remote_keys_enabled = 1;
    door.sysop_next = 0;
    door.display_stop_allowed = 1;
    door.display_pause_allowed = 1;
    door.xi_text77[0] = '\0';

    if (door.disable_flags & disable_drop_file) {
        door.info_type = info_none;
    } else if (door.local_mode) {
        start_local_session();
    } else if (door.info_type == info_custom) {
        // The configuration reader has read the custom drop file.
    } else if (ExitinfoListing exitinfo; door_read_drop_file(&exitinfo)) {
        door_read_exitinfo(&exitinfo);
    } else {
        door.info_type = info_none;
        if (door.no_info_file_hook) door.no_info_file_hook();
        if (door.local_mode)
            start_local_session();
        else if (door.info_type == info_none)
            fatal(fatal_drop_file);
        else
            door_read_exitinfo();
    }
    finish_start_up();
}

}  // namespace

void door_init()
{
    if (door_rt.config_in_progress) return;
    if (!door_rt.init_from_config) {
        if (door_rt.runtime_started) return;
        door_rt.runtime_started = 1;
        door_rt.session_set_up = 0;
        screen_dump_install();
        fill_empty_words(door.colour_names, door_builtin_colour_names, door_colour_word_count);
        fill_empty_words(door.custom_line_keywords, door_builtin_custom_line_keywords,
                         door_custom_line_kind_count);
        fill_empty_words(door.config_keywords, door_builtin_config_keywords,
                         door_config_keyword_count);
        if (door.before_config_hook) door.before_config_hook();
        if (door.baud_rate != 0) door_rt.locked_baud = door.baud_rate;
        if (door.port_number != 0) door_rt.forced_port = door.port_number;
        if (door.config_reader) {
            door.config_reader();
            // A reader of the application's own that did not hand back.
            if (!door_rt.session_set_up && door_rt.runtime_started) door_init_session();
            return;
        }
    } else {
        // The reader's call is taken once: a hook of the rest of start-up
        // that calls door_init again must find the session started.
        door_rt.init_from_config = 0;
    }
    door_init_session();
}

namespace {

// The second stage of start-up: defaults, the time limit, the line, the
// local screen, the status line and the end-of-program handler.
void finish_start_up()
{
    struct DefaultColour {
        uint8_t DoorControl::*field;
        uint8_t value;
    };
    static const DefaultColour default_colours[] = {
        {&DoorControl::file_list_title_colour, 0x0F},
        {&DoorControl::page_prompt_colour, 0x0F},
        {&DoorControl::file_list_name_colour, 0x0E},
        {&DoorControl::file_list_size_colour, 0x0D},
        {&DoorControl::file_list_description_colour, 0x03},
        {&DoorControl::file_list_offline_colour, 0x0C},
        {&DoorControl::popup_title_colour, 0x74},
        {&DoorControl::popup_border_colour, 0x70},
        {&DoorControl::popup_text_colour, 0x70},
        {&DoorControl::popup_key_colour, 0x7F},
        {&DoorControl::popup_highlight_colour, 0x07},
        {&DoorControl::popup_highkey_colour, 0x0F},
        {&DoorControl::chat_sysop_colour, 0x0C},
        {&DoorControl::chat_user_colour, 0x0F},
    };
    for (const DefaultColour& c : default_colours)
        if (door.*c.field == 0) door.*c.field = c.value;

    door.exit_no_terminate = 0;
    door.attrib_code_char = 0x40;
    door.colour_code_char = 0x60;
    door.paging_mode = 2;
    door.paging_end = 1440;
    door.paging_start = 1440;
    door.inactivity_timeout = 200;
    door.inactivity_warning = 10;
    door.current_attribute = -1;
    door.clear_before_child = 1;
    door.display_codes_off = 1;

    if (door.log_file_name[0] == '\0') text_copy(door.log_file_name, "DOOR.LOG");
    door_set_builtin_texts();
    door.page_yes_key = 'y';
    door.page_no_key = 'n';
    door.page_nonstop_key = '=';
    if (door.door_name[0] == '\0') text_copy(door.door_name, door_builtin_door_name);
    for (int i = 0; i < door_log_message_count; ++i)
        if (!door.log_messages[i]) door.log_messages[i] = door_builtin_log_messages[i];

    door.time_left_at_start = door.user_time_left;
    if (door.max_door_time >= 1 && door.max_door_time <= 1440 &&
        door.user_time_left > int32_t(door.max_door_time)) {
        door.time_withheld = door.user_time_left - door.max_door_time;
        door.user_time_left = door.max_door_time;
    }

    door_rt.sysop_name_defaulted = door.sysop_name[0] == '\0';
    if (door_rt.sysop_name_defaulted) text_copy(door.sysop_name, door_default_sysop_name);
    if (door.local_mode && door.user_name[0] == '\0')
        text_copy(door.user_name, door.config_sysop_name[0] ? door.config_sysop_name
                                                            : door.sysop_name);

    door.baud_rate_at_start = door.baud_rate;
    door_line_from_drop_file();
    door_open_serial_port();

    int64_t now = clock_steady_seconds();
    door.next_status_time = now + 3;
    door.last_activity_time = now;
    door.next_minute_time = now + 60;
    door.status_enabled = 1;
    door.status_enabled_seen = 1;

    if (console_open(door.baud_rate == 0)) idle_add_source(console_input_fd());
    console_socket_open(door.node_number, door.user_name);
    screen_init();
    screen_window_output();

    if (!(door_rt.personality_hook && door_rt.personality_hook(door_rt.personality_name))) {
        door.status_layout =
            door.app_status_layout ? door.app_status_layout : door_status_builtin_layout;
        door.status_layout(status_message_set_up);
        door_set_statusline(
            int8_t(door.keep_status_page ? door_rt.initial_status_page : status_page_main));
    }

    if (door_rt.exit_hook_pending) {
        host_atexit(door_exit_hook);
        door_rt.exit_hook_pending = 0;
    }
    // From here a hang-up or a stop signal ends the session in good order.
    fatal_signal_defer();
    if (door.after_init_hook) door.after_init_hook();
    if (door.user_rip) door_clr_scr();
}

}  // namespace

void door_open_serial_port()
{
    // A locked speed of 0 locks nothing, as 1 does: a remote call must not
    // become a local one.
    if (door_rt.locked_baud > 1 && ((door.disable_flags & disable_local_baud) || door.baud_rate != 0))
        door.baud_rate = door_rt.locked_baud;
    if (door_rt.forced_port != door_no_port) door.port_number = door_rt.forced_port;
    // The driver's waits run the kernel, as every waiting loop of the door
    // does; inside a kernel run they are bounded.
    serial_install_waits({door_kernel, door_release_slice, door_kernel_running});
    SerialSettings settings;
    settings.baud_rate = door.baud_rate;
    settings.port_number = door.port_number;
    settings.port_address = door.port_address;
    settings.port_irq = door.port_irq;
    settings.receive_buffer_size = door.receive_buffer_size;
    settings.transmit_buffer_size = door.transmit_buffer_size;
    settings.fifo_disabled = door.fifo_disabled;
    settings.fifo_trigger_size = door.fifo_trigger_size;
    settings.fossil_disabled = door.fossil_disabled;
    settings.keep_fossil_rate = door.disable_flags & disable_fossil_baud;
    SerialOpenError error = serial_open(settings);
    if (error == SerialOpenError::no_line) {
        // A line that cannot be used ends the door at once, saying why: the
        // session has not begun, and it would otherwise look like a hang-up.
        host_print_error((std::string(serial_open_error_text(error)) + "\n").c_str());
        host_exit(1);
    }
    if (error != SerialOpenError::none) fatal(serial_open_error_text(error));
    // A UTF-8 terminal clears its screen on ESC[2J rather than on a form feed.
    line_set_ansi_clear(door.user_ansi || door.user_avatar);
    if (door.baud_rate == 0) return;
    door.port_method = settings.port_method;
    door.port_irq = settings.port_irq;
    door.fifo_trigger_size = settings.fifo_trigger_size;
    door.receive_buffer_size = settings.receive_buffer_size;
    door.transmit_buffer_size = settings.transmit_buffer_size;
}

}  // namespace vesk
