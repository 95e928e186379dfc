// The door control block: everything the door runtime knows about the session,
// one process-wide record that the application and every runtime module share.
// The record and its codes are written so that C sees the same layout as C++
// (the C header of the runtime includes this one).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
namespace vesk {
#endif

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

// user_attribute bits, the caller's options from the drop file.
enum {
    user_attribute_clear_screen = 0x02,  // the caller wants screens cleared
    user_attribute_page_pausing = 0x04,  // the caller wants a pause after each screenful
    user_attribute_ansi = 0x08,          // the caller's terminal understands ANSI
    user_attribute_bit6 = 0x40,          // kept; the emulator shows it
    user_attribute_bit7 = 0x80,          // kept; the emulator shows it
    // what start-up and a custom drop file give a caller without a record
    user_attribute_default = user_attribute_clear_screen | user_attribute_page_pausing,
};

// user_attribute2 bits, the caller's second option byte.
enum {
    user_attribute2_bit0 = 0x01,   // kept; the emulator shows it
    user_attribute2_avatar = 0x02,  // the caller's terminal understands AVATAR
    user_attribute2_bit2 = 0x04,   // kept; the emulator shows it
};

// port_number of a session without a serial port (local, or a line the host
// gives as a descriptor).
enum { door_no_port = 0xFF };

typedef struct DoorControl DoorControl;
struct DoorControl {
    // Drop file and its location.
    // directory of the drop file, or the drop file's full path; configuration keyword BBSDir; the
    // application may set it
    char bbs_dir[60];
    uint8_t info_type;  // kind of drop file read: an info_type value
    uint8_t user_record_loaded;  // EXITINFO.BBS was read
    char work_line[256];  // work buffer for one drop-file line
    char info_file_path[120];  // full path of the drop file that was read
    // directory in which the search found the drop file; EXITINFO.BBS is sought there; empty when
    // bbs_dir named the file itself
    char info_file_dir[120];
    // drop-file lines kept verbatim (with their line feed) for the write-back; each slot holds at
    // most 79 characters and starts empty
    char* line_slots[door_line_slot_count];

    // Serial line.
    uint16_t input_buffer_slots;  // slots of the input buffer actually allocated
    uint8_t* input_key_array;  // the input buffer's keys (input_buffer_slots bytes)
    // the input buffer's sources, 1 the sysop's keyboard (input_buffer_slots bytes)
    uint8_t* input_source_array;
    uint32_t baud_rate;  // line speed; 0 = local session (no serial port)
    uint16_t port_address;  // the serial port's I/O address (0: the port's standard one)
    uint8_t port_irq;  // the serial port's interrupt line
    uint8_t port_method;  // how the port is driven: 1 FOSSIL, 2 the UART (SerialWay)
    uint16_t receive_buffer_size;  // bytes of the receive ring
    uint16_t transmit_buffer_size;  // bytes of the transmit ring
    uint8_t fifo_trigger_size;  // the UART's receive FIFO trigger level
    uint8_t fifo_disabled;  // 1: the UART's FIFO stays off
    uint8_t fossil_disabled;  // 1: no FOSSIL driver, the UART directly (NoFossil)
    uint8_t port_number;  // COM1 = 0; door_no_port when there is none
    // baud_rate as it was just before the serial port was opened; door_exit restores it
    uint32_t baud_rate_at_start;
    uint8_t error_correcting;  // the connection is error-correcting (drop files)

    // The BBS.
    char system_name[40];  // name of the BBS
    // name of the system operator; "Sysop" when still empty at the end of start-up
    char sysop_name[40];
    uint32_t system_calls;  // total calls of the BBS (EXITINFO.BBS)
    char last_caller[36];  // name of the previous caller (EXITINFO.BBS)
    char system_start_date[9];  // date text of EXITINFO.BBS
    uint8_t system_usage_stats[62];  // raw usage block of EXITINFO.BBS
    uint8_t event_status;  // next BBS event: status byte
    char event_start_time[6];  // next BBS event: start time hh:mm
    uint8_t event_info[3];  // next BBS event: further bytes
    char event_last_date[9];  // next BBS event: date text
    uint8_t mail_flags[2];  // two flag bytes of EXITINFO.BBS
    uint16_t node_number;  // the node of the BBS this session runs on

    // The caller.
    char user_name[36];  // caller's name
    char user_location[26];  // caller's location
    char user_password[16];  // caller's password
    char user_data_phone[16];  // phone numbers
    char user_home_phone[16];  // phone numbers
    char user_last_time[6];  // time of the previous call, hh:mm
    char user_last_date[9];  // date of the previous call
    // option bits (user_attribute_ values): clear-screen wanted, page pausing, ANSI; default
    // user_attribute_default
    uint8_t user_attribute;
    uint8_t user_flags[4];  // flag bytes of EXITINFO.BBS
    uint32_t user_credit;  // credit values of EXITINFO.BBS
    uint32_t user_pending;  // credit values of EXITINFO.BBS
    uint32_t user_messages_posted;  // messages posted
    uint32_t user_last_read;  // last-read value of EXITINFO.BBS
    uint16_t user_security;  // security level
    uint32_t user_calls;  // number of the caller's calls
    uint32_t user_uploads;  // files up and down
    uint32_t user_downloads;  // files up and down
    uint32_t user_upload_kb;  // kilobytes up, down, and down today
    uint32_t user_download_kb;  // kilobytes up, down, and down today
    uint32_t user_today_kb;  // kilobytes up, down, and down today
    int16_t user_minutes_used;  // minutes used today; door_exit adds the door's own
    uint16_t user_screen_length;  // lines of the caller's screen; default 23
    uint8_t xi_391;  // EXITINFO.BBS byte, kept
    uint8_t user_attribute2;  // second option byte (user_attribute2_ values): AVATAR
    uint16_t user_group;  // EXITINFO.BBS value, kept
    char login_time[6];  // time of this call, hh:mm
    char login_date[9];  // date of this call
    int32_t user_time_left;  // minutes left in this session; may be changed, is written back
    uint8_t xi_437[8];  // EXITINFO.BBS bytes, kept
    uint32_t user_record_number;  // the caller's record number in the BBS's user file
    uint16_t xi_447;  // EXITINFO.BBS value, kept
    uint16_t user_times_paged;  // pages of the sysop
    uint16_t xi_451;  // EXITINFO.BBS value, kept
    char xi_453[6];  // EXITINFO.BBS texts, kept
    char xi_459[16];  // EXITINFO.BBS texts, kept
    uint8_t user_wants_chat;  // the caller paged and was not yet taken into chat
    uint8_t user_ansi;  // terminal understands ANSI
    uint16_t xi_ext_word;  // extended-record values, kept
    char xi_names[50][9];  // extended-record values, kept
    uint8_t xi_names_count;  // extended-record values, kept
    char user_alias[36];  // caller's alias
    char user_comment[81];  // comment about the caller
    char user_first_date[9];  // date text of the extended record
    uint8_t xi_block_200[200];  // extended-record block, kept
    char user_birth_date[9];  // date texts
    char user_expiry_date[9];  // date texts
    uint8_t user_screen_width;  // columns of the caller's screen
    uint8_t xi_byte_a;  // extended-record bytes, kept
    uint8_t xi_byte_b;  // extended-record bytes, kept
    char xi_text35[36];  // extended-record text, kept
    uint8_t sysop_next;  // the sysop reserved the system after this caller
    uint8_t xi_byte_c;  // extended-record byte, kept
    char xi_texts40[5][41];  // extended-record texts, kept
    uint8_t xi_bytes3[3];  // extended-record bytes, kept
    // the reason the caller gave for the last page; large-record text of EXITINFO.BBS; start-up
    // empties it
    char xi_text77[78];
    char user_callsign[12];  // CHAIN.TXT value
    uint16_t xi_word_a;  // SFDOORS.DAT and extended-record values
    uint16_t xi_word_b;  // SFDOORS.DAT and extended-record values
    uint8_t xi_bytes4[4];  // large-record bytes, kept
    char user_sex;  // CHAIN.TXT value
    uint32_t xi_394;  // EXITINFO.BBS value
    uint8_t xi_bytes2[2];  // large-record bytes, kept
    uint8_t user_avatar;  // terminal understands AVATAR
    char xi_text50[51];  // large-record text, kept
    char xi_texts50[3][51];  // large-record texts, kept
    uint32_t xi_large_624;  // large-record values, kept
    uint32_t xi_large_1313;  // large-record values, kept
    char xi_large_2264[9];  // large-record text, kept
    uint16_t xi_large_2273;  // large-record value, kept
    uint8_t user_rip;  // terminal understands RIP graphics
    uint16_t chain_line12;  // CHAIN.TXT values
    uint16_t chain_line13;  // CHAIN.TXT values

    // Session state and settings. Times are seconds on the steady clock
    // (clock_steady_seconds), so that moving the local clock changes no
    // session time.
    int64_t last_activity_time;  // last key from either side; start-up sets it
    uint8_t page_answered;  // the sysop answered the page being rung
    uint8_t chat_pending;  // the sysop asked for chat while a hook ran; chat starts after it
    uint8_t chat_active;  // chat is under way
    uint8_t chat_colour_source;  // whose colour chat shows now: 1 the sysop's, 0 the caller's
    uint8_t status_redraw;  // the status line's page is to be drawn afresh
    uint8_t status_enabled;  // the status line is shown (0 while the sysop has turned it off)
    uint8_t status_enabled_seen;  // status_enabled as the kernel last drew it
    uint8_t in_sysop_hook;  // a sysop hotkey's function or a chat or shell hook is running
    uint32_t kernel_last_tick;  // the BIOS tick count at the end of the last kernel run
    // whether the last key put into the input buffer came from the sysop
    uint8_t last_buffered_key_local;
    uint8_t sysop_shell_active;  // the sysop's shell is running
    // run as a local session without a drop file (configuration keyword LocalMode)
    uint8_t local_mode;
    // why the last failed runtime call failed (an error_ value); the runtime never clears it
    uint16_t last_error;
    // whether the key taken last came from the sysop's keyboard (1) or the caller (0)
    uint8_t last_key_local;
    uint8_t logging_disabled;  // 1: no activity log is written (DisableLogging)
    char log_file_name[80];  // the activity log's file (LogFileName); "DOOR.LOG" when empty
    uint16_t max_door_time;  // longest stay in the door in minutes; 0 or above 1440 = no limit
    int32_t time_withheld;  // minutes that max_door_time took away; given back by door_exit
    // 0 paging off, 1 at any hour, 2 within paging_start to paging_end; start-up stores 2
    uint8_t paging_mode;
    uint16_t paging_start;  // start of the paging hours, minutes after midnight
    // end of the paging hours, minutes after midnight (equal to the start: none)
    uint16_t paging_end;
    // the page prompt pauses display files at each screenful; start-up stores 1
    uint8_t page_pausing;
    uint8_t paging_status_page;  // the status page that paging shows (status_page_unchanged: none)
    // the kernel takes the caller's bytes into the input buffer while set; start-up stores 1
    uint8_t remote_keys_enabled;
    // the caller's colour as a PC attribute, -1 unknown; start-up stores -1
    int16_t current_attribute;
    uint8_t always_clear;  // 1: door_clr_scr clears even when the caller's options say not to
    // frame characters of local windows in the order top-left, horizontal, top-right, vertical,
    // bottom-left, bottom-right; start-up stores 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9
    uint8_t box_chars[6];
    // words of the configuration keywords by index; empty slots get the built-in words
    char config_keywords[door_config_keyword_count][door_keyword_size];
    // words of the custom drop-file line kinds by index; empty slots get the built-in words
    char custom_line_keywords[door_custom_line_kind_count][door_keyword_size];
    // configuration reader; null = no configuration file (set by the application before door_init)
    DoorHook config_reader;
    const char* config_file_name;  // configuration file name
    // called with every keyword line of the configuration file (keyword, value)
    DoorConfigLineHook config_line_hook;
    // door_printf's raw-attribute code character; start-up stores '@', 0 for none
    char attrib_code_char;
    // door_printf's colour-description character; start-up stores the backtick, 0 for none
    char colour_code_char;
    // colour words by index; empty slots get the built-in words
    char colour_names[door_colour_word_count][door_keyword_size];
    // clear the local screen before a child program and at exit; start-up stores 1
    uint8_t clear_before_child;
    // status-line layout chosen by the application; null = the built-in one
    DoorLayoutProc app_status_layout;
    uint8_t rip_skip_text_window;  // 1: door_clr_scr sends a RIP caller no text-window reset
    uint16_t disable_flags;  // disable_ bits (above)
    // 1: the session's ends use the errorlevel_ fields below, not 1 to 5
    uint8_t errorlevels_custom;
    uint8_t errorlevel_critical;  // exit status of a fatal start-up error
    uint8_t errorlevel_carrier;  // errorlevel when the caller hangs up (with errorlevels_custom)
    // errorlevel when the sysop hangs up or locks out (with errorlevels_custom)
    uint8_t errorlevel_hangup;
    // errorlevel when the caller's time runs out (with errorlevels_custom)
    uint8_t errorlevel_time;
    // errorlevel after the inactivity timeout (with errorlevels_custom)
    uint8_t errorlevel_inactivity;
    // errorlevel when the sysop returns the caller to the BBS (with errorlevels_custom)
    uint8_t errorlevel_drop;
    // errorlevel when the program ends without door_exit (with errorlevels_custom)
    uint8_t errorlevel_unexpected;
    // 1: every colour change sends the whole colour, not only what changed
    uint8_t full_colour_codes;
    uint16_t input_buffer_size;  // requested input-buffer slots; 0 = 256
    // seconds without a key before the session ends (0: never); start-up stores 200
    uint16_t inactivity_timeout;
    // seconds before the timeout that the caller is warned; start-up stores 10
    uint16_t inactivity_warning;
    uint8_t display_pause_allowed;  // the caller may pause a display file (P); start-up stores 1
    // the caller may stop a display file (S, Ctrl-C, Ctrl-K, Ctrl-X); start-up stores 1
    uint8_t display_stop_allowed;
    DoorHook after_init_hook;  // called at the very end of start-up
    // the activity log's 14 texts; empty entries get the built-in texts
    const char* log_messages[door_log_message_count];
    // called at the beginning of start-up, before the configuration file
    DoorHook before_config_hook;
    // door_exit returns instead of ending the program; start-up stores 0
    uint8_t exit_no_terminate;
    // 1: display files go to the caller without their information codes; start-up stores 1
    uint8_t display_codes_off;
    uint8_t page_duration;  // seconds a page rings; start-up stores 15
    uint8_t child_time_free;  // 1: time spent in a child program is given back to the caller
    uint8_t swapping_disabled;  // 1: no swapping for child programs (none swaps on this host)
    uint8_t swapping_no_ems;  // 1: no expanded memory for swapping (kept; none swaps here)
    char swapping_dir[80];  // where swap files would go (kept; none swaps here)
    char door_name[40];  // the door's name in the activity log's lines
    DoorHook no_info_file_hook;  // called when no drop file could be read, before the fatal error
    // called as the session ends, before the write-back; exit_cause and exit_errorlevel say why
    DoorHook before_exit_hook;
    DoorHook before_chat_hook;  // called before chat starts
    DoorHook after_chat_hook;  // called after chat ends
    DoorHook before_shell_hook;  // called before the sysop's shell or a child program runs
    DoorHook after_shell_hook;  // called after the sysop's shell or a child program
    // shows the kernel's messages to the caller instead of door_disp_str
    DoorMessageHook kernel_message_hook;
    DoorHook kernel_hook;  // called at every kernel run
    DoorLocalKeyHook local_key_hook;  // gets each sysop key the runtime does not act on

    // Sysop keys: BIOS key codes, scan code high, character low.
    uint16_t key_chat;  // sysop key that starts chat (BIOS code)
    uint16_t key_shell;  // sysop key that runs the shell
    uint16_t key_drop_to_bbs;  // sysop key that returns the caller to the BBS
    uint16_t key_hangup;  // sysop key that hangs the caller up
    uint16_t key_keyboard_off;  // sysop key that turns the caller's keyboard off and on
    uint16_t key_less_time;  // sysop key that takes a minute from the caller
    uint16_t key_lockout;  // sysop key that locks the caller out
    uint16_t key_more_time;  // sysop key that gives the caller a minute
    uint16_t status_keys[door_status_key_count];  // sysop keys that show status pages 0 to 8
    uint16_t key_sysop_next;  // sysop key that reserves the system after this caller
    uint8_t sysop_hotkey_count;  // how many of sysop_hotkeys are in use (at most 16)
    uint16_t sysop_hotkeys[door_sysop_hotkey_max];  // the door's own sysop keys (BIOS codes)
    uint16_t last_sysop_hotkey;  // the door's sysop key pressed last
    // the function of each of sysop_hotkeys
    DoorHook sysop_hotkey_functions[door_sysop_hotkey_max];

    // The runtime's texts; start-up points each at its built-in text.
    const char* text_chat_end;  // told when chat ends
    const char* text_after_shell;  // told after the sysop's shell
    const char* text_chat_start;  // told when the sysop starts chat
    const char* text_before_shell;  // told before the sysop's shell
    const char* text_page_reason;  // asks the paging caller why
    const char* text_status_help;  // the status line's help page
    const char* text_inactivity_timeout;  // told when the inactivity timeout ends the session
    const char* text_inactivity_warning;  // the inactivity warning
    const char* text_status_keyboard;  // the status line's mark while the caller's keyboard is off
    const char* text_page_unavailable;  // told when paging is outside the paging hours
    const char* text_page_no_response;  // told when a page goes unanswered
    const char* text_time_expired;  // told when the caller's time runs out
    const char* text_paging;  // shown while the page rings
    const char* text_press_enter;  // the prompt of a wait for Enter
    const char* text_sending_rip;  // the local box's title while a RIP file is sent
    const char* text_status_row1;  // the status line's first row
    const char* text_status_connection;  // the status line's name, place and speed (printf format)
    const char* text_status_row2;  // the status line's second row
    // the status line's mark while the sysop reserved the system
    const char* text_status_sysop_next;
    const char* text_status_time;  // the status line's minutes left (printf format)
    const char* text_time_warning;  // the warning of minutes left (printf format with %d)
    const char* text_status_wants_chat;  // the status line's mark while the caller wants chat
    const char* text_page_prompt;  // the page prompt of display files
    const char* text_terminating_call;  // the local box's title while the line is hung up
    const char* text_status_banner;  // the line of the status line's help page that names the door

    char page_yes_key;  // the page prompt's key to go on; start-up stores 'y'
    char page_no_key;  // the page prompt's key to stop; start-up stores 'n'
    char page_nonstop_key;  // the page prompt's key to go on without pausing; start-up stores '='
    uint8_t chat_sysop_colour;  // the sysop's colour in chat; 0x0C when 0
    uint8_t chat_user_colour;  // the caller's colour in chat; 0x0F when 0
    // Colours kept for the door's own file lists; the runtime draws none.
    uint8_t file_list_description_colour;  // colour of a file list's descriptions
    uint8_t file_list_name_colour;  // colour of a file list's names
    uint8_t file_list_offline_colour;  // colour of a file list's offline mark
    uint8_t file_list_size_colour;  // colour of a file list's sizes
    uint8_t file_list_title_colour;  // colour of a file list's title
    uint8_t page_prompt_colour;  // the page prompt's colour; 0x0F when 0
    // Colours of the door's own pop-up windows.
    uint8_t popup_title_colour;  // colour of a pop-up window's title
    uint8_t popup_border_colour;  // colour of a pop-up window's frame
    uint8_t popup_text_colour;  // colour of a pop-up window's text
    uint8_t popup_key_colour;  // colour of a pop-up window's keys
    uint8_t popup_highlight_colour;  // colour of a pop-up window's chosen line
    uint8_t popup_highkey_colour;  // colour of a pop-up window's key on the chosen line
    DoorLayoutProc status_layout;  // the status-line layout in use
    char last_hotkey;  // the key that ended the last hotkey menu or display file, or 0
    // when the kernel next counts a minute of the caller's time (steady seconds)
    int64_t next_minute_time;
    int64_t next_status_time;  // when the kernel next refreshes the status line (steady seconds)
    int64_t door_start_time;  // moment start-up began
    // the sysop's name the configuration file gave (applied after start-up)
    char config_sysop_name[40];
    // the system's name the configuration file gave (applied after start-up)
    char config_system_name[40];
    int32_t time_left_at_start;  // user_time_left as the drop file gave it, before max_door_time
    // start with the status-line page of the large EXITINFO.BBS record and store the page back at
    // exit; zero at program start and set only by the application
    uint8_t keep_status_page;

    // The end of the session, for before_exit_hook. A program that ends
    // without door_exit ends as door_exit_normal with errorlevel 6 (or
    // errorlevel_unexpected); its exit status is still its own.
    uint8_t exit_cause;        // an exit_cause value
    uint16_t exit_errorlevel;  // the errorlevel door_exit was given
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

}  // namespace vesk
#include <string>
namespace vesk {

// The sysop's name when neither the drop file nor the configuration gives one.
inline constexpr char door_default_sysop_name[] = "Sysop";

#endif

#ifdef __cplusplus
}  // namespace vesk
#endif

#ifdef __cplusplus
// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_line_slot_count;
using vesk::door_line_slot_size;
using vesk::door_config_keyword_count;
using vesk::door_custom_line_kind_count;
using vesk::door_colour_word_count;
using vesk::door_keyword_size;
using vesk::door_log_message_count;
using vesk::door_status_key_count;
using vesk::door_sysop_hotkey_max;
using vesk::door_exit_normal;
using vesk::door_exit_carrier;
using vesk::door_exit_sysop_hangup;
using vesk::door_exit_time;
using vesk::door_exit_inactivity;
using vesk::door_exit_sysop_drop;
using vesk::door_info_file_name_count;
using vesk::door_no_port;
using vesk::door;
using vesk::door_default_sysop_name;
// End of the public names.
#endif
