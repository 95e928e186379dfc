// The door control block: everything the door runtime knows about the session,
// one process-wide record that the application and every runtime module share.
// The record and its codes are written so that C sees the same layout as C++
// (the C header of the runtime includes this one).
#pragma once

#include <stdint.h>

typedef void (*DoorHook)(void);
typedef void (*DoorLayoutProc)(uint8_t message);
typedef void (*DoorConfigLineHook)(const char* keyword, const char* value);
typedef void (*DoorMessageHook)(const char* text);
typedef void (*DoorLocalKeyHook)(uint16_t key);
typedef uint16_t (*DoorPersonalityHook)(const char* name);

enum {
    door_line_slot_count = 25,
    door_line_slot_size = 81,
    door_config_keyword_count = 47,
    door_custom_line_kind_count = 25,
    door_colour_word_count = 12,
    door_keyword_size = 33,
    door_log_message_count = 14,
    door_status_key_count = 9,
    door_sysop_hotkey_max = 16,
};

// last_error values.
enum {
    error_no_memory = 1,      // a work buffer could not be taken
    error_no_ansi_or_avatar = 2,  // a colour or cursor operation for a plain-text caller
    error_bad_parameter = 3,
    error_no_file = 4,        // not found or not openable
    error_local_session = 7,  // the operation needs the caller's line
};

// disable_flags bits.
enum {
    disable_drop_file = 0x01,      // no drop file and no EXITINFO.BBS are read
    disable_carrier_check = 0x02,  // a lost carrier ends nothing
    disable_time_limit = 0x04,     // no time warnings and no expiry
    disable_local_baud = 0x08,     // the locked baud rate applies to a local session too
    disable_fossil_baud = 0x10,    // the FOSSIL driver's baud rate is left as it is
    disable_local_keys = 0x20,     // the sysop's other keys do not reach the input buffer
};

// info_type values.
enum {
    info_dorinfo = 0,
    info_exitinfo_base = 1,
    info_exitinfo_extended = 2,
    info_chain_txt = 3,
    info_sfdoors = 4,
    info_callinfo = 5,
    info_door_sys = 6,
    info_door_sys_short = 7,
    info_exitinfo_names = 8,
    info_custom = 9,
    info_door_sys_52 = 10,
    info_exitinfo_large = 11,
    info_door32 = 12,
    info_none = 100,
};

// Line 1 of DOOR32.SYS, the kind of the caller's line; none when no DOOR32.SYS
// was read.
enum {
    door32_comm_local = 0,
    door32_comm_serial = 1,
    door32_comm_telnet = 2,
    door32_comm_none = 0xFF,
};

// exit_cause values: why the session ends. door_exit sets exit_cause and
// exit_errorlevel before it calls before_exit_hook.
enum {
    door_exit_normal = 0,         // the door called door_exit, or its program ended
    door_exit_carrier = 1,        // the caller hung up
    door_exit_sysop_hangup = 2,   // the sysop hung up or locked the caller out
    door_exit_time = 3,           // the caller's time ran out
    door_exit_inactivity = 4,     // the caller typed nothing for too long
    door_exit_sysop_drop = 5,     // the sysop returned the caller to the BBS
};

// Drop-file names searched for, by index.
enum { door_info_file_name_count = 7 };

// port_number of a session without a serial port (local, or a line the host
// gives as a descriptor).
enum { door_no_port = 0xFF };

typedef struct DoorControl DoorControl;
struct DoorControl {
    // Drop file and its location.
    char bbs_dir[60];
    uint8_t info_type;
    uint8_t user_record_loaded;
    char work_line[256];
    char info_file_path[120];
    char info_file_dir[120];
    char* line_slots[door_line_slot_count];

    // Serial line.
    uint16_t input_buffer_slots;
    uint8_t* input_key_array;
    uint8_t* input_source_array;
    uint32_t baud_rate;
    uint16_t port_address;
    uint8_t port_irq;
    uint8_t port_method;
    uint16_t receive_buffer_size;
    uint16_t transmit_buffer_size;
    uint8_t fifo_trigger_size;
    uint8_t fifo_disabled;
    uint8_t fossil_disabled;
    uint8_t port_number;  // COM1 = 0; door_no_port when there is none
    uint32_t baud_rate_at_start;
    uint8_t error_correcting;

    // The BBS.
    char system_name[40];
    char sysop_name[40];
    uint32_t system_calls;
    char last_caller[36];
    char system_start_date[9];
    uint8_t system_usage_stats[62];
    uint8_t event_status;
    char event_start_time[6];
    uint8_t event_info[3];
    char event_last_date[9];
    uint8_t mail_flags[2];
    uint16_t node_number;

    // The caller.
    char user_name[36];
    char user_location[26];
    char user_password[16];
    char user_data_phone[16];
    char user_home_phone[16];
    char user_last_time[6];
    char user_last_date[9];
    uint8_t user_attribute;
    uint8_t user_flags[4];
    uint32_t user_credit;
    uint32_t user_pending;
    uint32_t user_messages_posted;
    uint32_t user_last_read;
    uint16_t user_security;
    uint32_t user_calls;
    uint32_t user_uploads;
    uint32_t user_downloads;
    uint32_t user_upload_kb;
    uint32_t user_download_kb;
    uint32_t user_today_kb;
    int16_t user_minutes_used;
    uint16_t user_screen_length;
    uint8_t xi_391;
    uint8_t user_attribute2;
    uint16_t user_group;
    char login_time[6];
    char login_date[9];
    int32_t user_time_left;  // minutes
    uint8_t xi_437[8];
    uint32_t user_record_number;
    uint16_t xi_447;
    uint16_t user_times_paged;
    uint16_t xi_451;
    char xi_453[6];
    char xi_459[16];
    uint8_t user_wants_chat;
    uint8_t user_ansi;
    uint16_t xi_ext_word;
    char xi_names[50][9];
    uint8_t xi_names_count;
    char user_alias[36];
    char user_comment[81];
    char user_first_date[9];
    uint8_t xi_block_200[200];
    char user_birth_date[9];
    char user_expiry_date[9];
    uint8_t user_screen_width;
    uint8_t xi_byte_a;
    uint8_t xi_byte_b;
    char xi_text35[36];
    uint8_t sysop_next;
    uint8_t xi_byte_c;
    char xi_texts40[5][41];
    uint8_t xi_bytes3[3];
    char xi_text77[78];
    char user_callsign[12];
    uint16_t xi_word_a;
    uint16_t xi_word_b;
    uint8_t xi_bytes4[4];
    char user_sex;
    uint32_t xi_394;
    uint8_t xi_bytes2[2];
    uint8_t user_avatar;
    char xi_text50[51];
    char xi_texts50[3][51];
    uint32_t xi_large_624;
    uint32_t xi_large_1313;
    char xi_large_2264[9];
    uint16_t xi_large_2273;
    uint8_t user_rip;
    uint16_t chain_line12;
    uint16_t chain_line13;

    // Session state and settings. Times are seconds on the steady clock
    // (clock_steady_seconds), so that moving the local clock changes no
    // session time.
    int64_t last_activity_time;
    uint8_t page_answered;
    uint8_t chat_pending;
    uint8_t chat_active;
    uint8_t chat_colour_source;
    uint8_t status_redraw;
    uint8_t status_enabled;
    uint8_t status_enabled_seen;
    uint8_t in_sysop_hook;
    uint32_t kernel_last_tick;
    uint8_t last_buffered_key_local;
    uint8_t sysop_shell_active;
    uint8_t local_mode;
    uint16_t last_error;
    uint8_t last_key_local;
    uint8_t logging_disabled;
    char log_file_name[80];
    uint16_t max_door_time;
    int32_t time_withheld;
    uint8_t paging_mode;
    uint16_t paging_start;
    uint16_t paging_end;
    uint8_t page_pausing;
    uint8_t paging_status_page;
    uint8_t remote_keys_enabled;
    int16_t current_attribute;
    uint8_t always_clear;
    uint8_t box_chars[6];
    char config_keywords[door_config_keyword_count][door_keyword_size];
    char custom_line_keywords[door_custom_line_kind_count][door_keyword_size];
    DoorHook config_reader;
    const char* config_file_name;
    DoorConfigLineHook config_line_hook;
    char attrib_code_char;
    char colour_code_char;
    char colour_names[door_colour_word_count][door_keyword_size];
    uint8_t clear_before_child;
    DoorLayoutProc app_status_layout;
    uint8_t rip_skip_text_window;
    uint16_t disable_flags;
    uint8_t errorlevels_custom;
    uint8_t errorlevel_critical;
    uint8_t errorlevel_carrier;
    uint8_t errorlevel_hangup;
    uint8_t errorlevel_time;
    uint8_t errorlevel_inactivity;
    uint8_t errorlevel_drop;
    uint8_t errorlevel_unexpected;
    uint8_t full_colour_codes;
    uint16_t input_buffer_size;
    uint16_t inactivity_timeout;
    uint16_t inactivity_warning;
    uint8_t display_pause_allowed;
    uint8_t display_stop_allowed;
    DoorHook after_init_hook;
    const char* log_messages[door_log_message_count];
    DoorHook before_config_hook;
    uint8_t exit_no_terminate;
    uint8_t display_codes_off;
    uint8_t page_duration;
    uint8_t child_time_free;
    uint8_t swapping_disabled;
    uint8_t swapping_no_ems;
    char swapping_dir[80];
    char door_name[40];
    DoorHook no_info_file_hook;
    DoorHook before_exit_hook;
    DoorHook before_chat_hook;
    DoorHook after_chat_hook;
    DoorHook before_shell_hook;
    DoorHook after_shell_hook;
    DoorMessageHook kernel_message_hook;
    DoorHook kernel_hook;
    DoorLocalKeyHook local_key_hook;

    // Sysop keys: BIOS key codes, scan code high, character low.
    uint16_t key_chat;
    uint16_t key_shell;
    uint16_t key_drop_to_bbs;
    uint16_t key_hangup;
    uint16_t key_keyboard_off;
    uint16_t key_less_time;
    uint16_t key_lockout;
    uint16_t key_more_time;
    uint16_t status_keys[door_status_key_count];
    uint16_t key_sysop_next;
    uint8_t sysop_hotkey_count;
    uint16_t sysop_hotkeys[door_sysop_hotkey_max];
    uint16_t last_sysop_hotkey;
    DoorHook sysop_hotkey_functions[door_sysop_hotkey_max];

    // The runtime's texts; start-up points each at its built-in text.
    const char* text_chat_end;
    const char* text_after_shell;
    const char* text_chat_start;
    const char* text_before_shell;
    const char* text_page_reason;
    const char* text_status_help;
    const char* text_inactivity_timeout;
    const char* text_inactivity_warning;
    const char* text_status_keyboard;
    const char* text_page_unavailable;
    const char* text_page_no_response;
    const char* text_time_expired;
    const char* text_paging;
    const char* text_press_enter;
    const char* text_sending_rip;
    const char* text_status_row1;
    const char* text_status_connection;
    const char* text_status_row2;
    const char* text_status_sysop_next;
    const char* text_status_time;
    const char* text_time_warning;
    const char* text_status_wants_chat;
    const char* text_page_prompt;
    const char* text_terminating_call;
    const char* text_status_banner;

    char page_yes_key;
    char page_no_key;
    char page_nonstop_key;
    uint8_t chat_sysop_colour;
    uint8_t chat_user_colour;
    uint8_t file_list_description_colour;
    uint8_t file_list_name_colour;
    uint8_t file_list_offline_colour;
    uint8_t file_list_size_colour;
    uint8_t file_list_title_colour;
    uint8_t page_prompt_colour;
    uint8_t popup_title_colour;
    uint8_t popup_border_colour;
    uint8_t popup_text_colour;
    uint8_t popup_key_colour;
    uint8_t popup_highlight_colour;
    uint8_t popup_highkey_colour;
    DoorLayoutProc status_layout;
    char last_hotkey;
    int64_t next_minute_time;
    int64_t next_status_time;
    int64_t door_start_time;
    char config_sysop_name[40];
    char config_system_name[40];
    int32_t time_left_at_start;
    uint8_t keep_status_page;

    // The end of the session, for before_exit_hook: an exit_cause value and
    // the errorlevel door_exit was given.
    uint8_t exit_cause;
    uint16_t exit_errorlevel;
    // How long the caller's line must stay quiet after an Escape before
    // door_get_ext_key takes it as the Escape key rather than the start of a
    // cursor or function key sequence, in milliseconds; 0 means 200.
    uint16_t escape_quiet_ms;
};

#ifdef __cplusplus
extern "C" {
#endif
// The one control block of the process; zero-filled at program start.
extern DoorControl door;
#ifdef __cplusplus
}

#include <string>

// The sysop's name when neither the drop file nor the configuration gives one.
inline constexpr char door_default_sysop_name[] = "Sysop";

#endif
