/* The core of the door runtime for doors written in C (C11) or C++: start-up
 * and exit, the control block `door` with the drop file's fields, output
 * with colour codes, keys and line input, display files and hotkey menus,
 * the session kernel, the status line, page and chat, the activity log's
 * hooks, and the shared text files of the data library. Link the door with
 * Vesk::runtime and Vesk::bbsdata (or pkg-config's vesk) and a C++ linker
 * (CMake picks one when the project enables CXX), since the libraries are
 * C++.
 *
 * The control block is the same record C++ sees (door/control.h, written
 * for both languages): read and set its fields directly, as in
 * door.user_time_left. Every function here has C linkage and is the very
 * function the C++ headers declare; a text passed in is only read during
 * the call unless its comment says it is kept. */
#ifndef VESK_VESK_C_H
#define VESK_VESK_C_H

#include <stdint.h>

#include "door/control.h"
#include "term/keys.h"
#include "vesk/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start-up and exit. */

/* Starts the session: the configuration file through door.config_reader
 * (door.config_file_name is kept), the drop file, the line, the local
 * screen. Every call below runs it first when it has not run. */
void door_init(void);
/* The built-in configuration reader, for door.config_reader. */
void door_read_config(void);
/* Ends the session with the errorlevel (exit_cause door_exit_normal); 1 in
 * hang_up drops the line first. Returns only when door.exit_no_terminate
 * is set. */
void door_exit(uint16_t errorlevel, uint8_t hang_up);
/* One round of the session's housekeeping: carrier, time, inactivity, the
 * sysop's keys, the status line; a door's own long loops call it. */
void door_kernel(void);

/* Output to the caller and the local screen. */

/* Formatted text of any length; `colour words` between backticks and @
 * plus one byte (a raw attribute) are colour codes, in the format and in
 * the arguments alike: print caller text with door_disp_str. */
void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* length bytes to the caller as they are; to the local screen as well when
 * local_echo is 1. */
void door_disp(const char* bytes, uint16_t length, uint8_t local_echo);
/* A text of any length to both sides, as it is: no colour codes. */
void door_disp_str(const char* text);
void door_putch(char ch);
/* One character to the caller only. */
void door_send_remote_char(char ch);
/* The colour as a PC text attribute (0x1F bright white on blue); -1 keeps
 * it. Without ANSI or AVATAR last_error becomes error_no_ansi_or_avatar. */
void door_set_attrib(int16_t attribute);
void door_clr_scr(void);
void door_clr_eol(void);
/* Row and column from 1; needs ANSI or AVATAR. */
void door_set_cursor(int16_t row, int16_t column);
/* count copies of ch (AVATAR sends one command). */
void door_repeat(char ch, uint8_t count);
/* The attribute a colour description ("bright blue on cyan") gives. */
uint8_t door_parse_colour(const char* description);

/* Keys and line input. */

/* The next key byte from either side; with wait 0, 0 when none waits.
 * door.last_key_local says whose. */
uint8_t door_get_key(uint8_t wait);
/* A key byte, waiting at most timeout_ms on the steady clock (negative:
 * for ever); door_no_key when none came. */
int door_get_key_ms(int32_t timeout_ms);
/* A key as a code of term/keys.h: the caller's cursor and function key
 * sequences and the sysop's extended keys alike. */
int door_get_ext_key(int32_t timeout_ms);
/* The oldest buffered key byte, or 0; never waits, runs no kernel. */
uint8_t door_fetch_key(void);
void door_clear_input(void);
/* A line of at most max_length characters from lowest to highest into
 * buffer, which holds max_length + 1 bytes; ends at Enter. */
void door_input_str(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
/* Waits for one of the allowed keys, either case; returns it as written. */
char door_get_answer(const char* allowed);
/* Non-zero while the caller is there; 0 in a local session. */
int door_carrier(void);
void door_set_dtr(uint8_t raise);
void door_release_slice(void);
void door_wait_drain(uint16_t limit_ticks);
void door_save_screen_state(void);
void door_restore_screen_state(void);

/* Display files and menus. */

/* Shows NAME.RIP, .AVT, .ANS or .ASC, the best the caller can show; 1 when
 * one was shown, 0 when none exists (last_error error_no_file). */
int16_t door_send_file(const char* name);
/* The "more" prompt at a full screen; 1 when the caller stops. */
int16_t door_page_prompt(uint8_t* pausing);
/* A display file as a menu that a key of hotkeys ends; the key as written
 * in hotkeys, or 0. With wait 1 and no key typed, waits for one. */
char door_hotkey_menu(const char* name, const char* hotkeys, uint8_t wait);

/* The session. */

/* Status page 0 to 7, or 8 for none. */
void door_set_statusline(int8_t page);
void door_page(void);
void door_chat(void);

/* The activity log's hooks: a writer the door installs; null writes none. */
extern void (*door_log_write)(uint16_t message);
extern void (*door_log_close)(uint16_t errorlevel);
extern void (*door_log_text)(const char* text);

/* Shared text files of the data library. */

#ifdef __cplusplus
namespace vesk {
struct BufferedReader;
}
typedef vesk::BufferedReader BufferedReader;
#else
typedef struct BufferedReader BufferedReader;
#endif
/* Appends the text to the file at the DOS path in one write under the lock
 * over the whole file; 0, or -1. */
int bbs_append_text(const char* path, const char* text);
/* A buffered reader of a text file (CR LF comes out as LF); null when the
 * file cannot be opened or 20 readers are open. */
BufferedReader* bbs_reader_open(const char* path);
/* One line of at most size - 1 characters with its line feed; null at the
 * end. */
char* bbs_reader_gets(char* buffer, int size, BufferedReader* reader);
void bbs_reader_close(BufferedReader* reader);

#ifdef __cplusplus
}
#endif

#endif
