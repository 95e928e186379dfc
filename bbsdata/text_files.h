// Plain text files that other programs share at the same time: transfers on
// a stream under a lock over the whole file, and a buffered reader that
// reads large files in big locked blocks (at most 20 open at once).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_file.h"

namespace vesk {

// The file's length; the stream's position is kept. -1 on failure.
int32_t bbs_file_length(DosStream* stream);

// Each transfer holds a lock over the bytes of the file present when it
// starts (when sharing is active and the file is not empty), taken with up
// to 60 attempts a second apart; when refused, nothing is transferred and
// the failure result comes back.
int bbs_locked_getc(DosStream* stream);                  // the character or -1
int bbs_locked_putc(int character, DosStream* stream);   // the character or -1
// One line as fgets: at most size - 1 characters, up to and including a
// line feed. Null at the end of the file or when refused.
char* bbs_locked_gets(char* buffer, int size, DosStream* stream);
int bbs_locked_puts(const char* text, DosStream* stream);  // >= 0, or -1
// Appends the text to the file at the DOS path (created when missing) in one
// write under the lock over the whole file, so that lines from many nodes
// at once are neither lost nor mixed: 0, or -1 when the file cannot be
// opened or the lock was refused 60 times.
extern "C" int bbs_append_text(const char* path, const char* text);
int bbs_locked_printf(DosStream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));               // characters, or -1
// Reads characters up to and including a zero byte, or size of them; the
// buffer holds size + 1 bytes. A read past the end gives the byte 0xFF,
// stored like any other. Returns a pointer to the text's terminator (the
// buffer itself, empty, when refused).
char* bbs_locked_read_string(char* buffer, int size, DosStream* stream);

// A text file read in blocks of up to 30720 bytes. Characters come out with
// CR LF as one LF; a Ctrl-Z ends the file.
inline constexpr size_t reader_buffer_size = 32000;
inline constexpr int32_t reader_block_size = 30720;
inline constexpr int reader_slots = 20;

struct BufferedReader {
    DosStream* stream = nullptr;
    uint8_t* buffer = nullptr;
    uint8_t* next = nullptr;
    uint16_t left = 0;       // characters of the block not yet handed out
    int32_t consumed = 0;    // bytes loaded into the buffer so far
    int32_t length = 0;      // the file's length at the open
};

// Opens the file ("rb", deny-none); null when 20 readers are open or the
// file cannot be opened.
extern "C" BufferedReader* bbs_reader_open(const char* path);
int bbs_reader_getc(BufferedReader* reader);  // 0 to 255, or -1 at the end
// One line of at most size - 1 characters, up to and including a line feed;
// null at the end (and for a size below 2, which holds no character).
extern "C" char* bbs_reader_gets(char* buffer, int size, BufferedReader* reader);
extern "C" void bbs_reader_close(BufferedReader* reader);
// Closes every open reader; also run at program end.
void bbs_reader_close_all();
// Readers open now.
int bbs_reader_open_count();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_file_length;
using vesk::bbs_locked_getc;
using vesk::bbs_locked_putc;
using vesk::bbs_locked_gets;
using vesk::bbs_locked_puts;
using vesk::bbs_append_text;
using vesk::bbs_locked_printf;
using vesk::bbs_locked_read_string;
using vesk::bbs_reader_open;
using vesk::bbs_reader_getc;
using vesk::bbs_reader_gets;
using vesk::bbs_reader_close;
using vesk::bbs_reader_close_all;
using vesk::bbs_reader_open_count;
// End of the public names.
