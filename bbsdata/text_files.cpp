// Shared text files: whole-file-locked transfers and the buffered reader.
#include "bbsdata/text_files.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "bbsdata/record_file.h"
#include "platform/host/clock.h"

namespace vesk {

// Moves text to and from shared files in two ways. The bbs_locked_ functions hold a WholeFileLock
// for one transfer on a stream the caller owns, and writers flush before that lock is released. A
// BufferedReader instead loads blocks through bbs_locked_read, and raw_next hands out their bytes
// to bbs_reader_getc, which treats line ends and Ctrl-Z, and through it to bbs_reader_gets. Open
// readers are held in one fixed table, which closing and program end use to find them.
int32_t bbs_file_length(DosStream* stream) { return stream ? dos_file_length(stream) : -1; }

namespace {

// The lock over the whole file for one transfer; locked() false when it
// was refused 60 times.
class WholeFileLock {
public:
    explicit WholeFileLock(DosStream* stream) : stream_(stream)
    {
        if (!stream) return;
        int32_t length = bbs_file_length(stream);
        // An empty file has no bytes to lock, so the transfer goes ahead unlocked, as it does
        // without sharing. A null stream has returned above with ok_ false.
        if (bbs_share_active != 1 || length <= 0) {
            ok_ = true;
            return;
        }
        for (int attempt = 1; attempt <= bbs_lock_attempts; ++attempt) {
            if (dos_lock(stream, 0, uint32_t(length))) {
                length_ = uint32_t(length);
                ok_ = true;
                return;
            }
            // No wait follows the last attempt: 60 refusals cost 59 waits of a second.
            if (attempt < bbs_lock_attempts) clock_delay_ms(bbs_retry_ms);
        }
    }
    ~WholeFileLock()
    {
        // Releases the range as it was locked, even if the transfer made the file longer:
        // appending 20 bytes to 100 still unlocks 0 to 99. A zero length_ means no lock was taken.
        if (length_) dos_unlock(stream_, 0, length_);
    }
    WholeFileLock(const WholeFileLock&) = delete;
    WholeFileLock& operator=(const WholeFileLock&) = delete;
    bool locked() const { return ok_; }

private:
    DosStream* stream_;
    uint32_t length_ = 0;
    bool ok_ = false;
};

}  // namespace

int bbs_locked_getc(DosStream* stream)
{
    WholeFileLock lock(stream);
    return lock.locked() ? dos_fgetc(stream) : -1;
}

int bbs_locked_putc(int character, DosStream* stream)
{
    WholeFileLock lock(stream);
    if (!lock.locked()) return -1;
    unsigned char byte = static_cast<unsigned char>(character);
    // The byte reaches the file before the lock is given back.
    if (dos_fwrite(&byte, 1, 1, stream) != 1 || dos_fflush(stream) != 0) return -1;
    // Returned unsigned, so a written 0xFF gives 255 and is distinct from the failure value -1.
    return byte;
}

char* bbs_locked_gets(char* buffer, int size, DosStream* stream)
{
    if (!buffer || size < 1) return nullptr;
    WholeFileLock lock(stream);
    return lock.locked() ? dos_fgets(buffer, size, stream) : nullptr;
}

int bbs_locked_puts(const char* text, DosStream* stream)
{
    WholeFileLock lock(stream);
    if (!lock.locked() || !text) return -1;
    if (dos_fputs(text, stream) < 0 || dos_fflush(stream) != 0) return -1;
    return 0;
}

int bbs_append_text(const char* path, const char* text)
{
    if (!path || !text) return -1;
    DosStream* stream = dos_fopen(path, "ab", dos_deny_none);
    if (!stream) return -1;
    const int written = bbs_locked_puts(text, stream);
    // The close comes first in the condition, so the stream is closed even when the write failed.
    return dos_fclose(stream) == 0 && written >= 0 ? 0 : -1;
}

int bbs_locked_printf(DosStream* stream, const char* format, ...)
{
    WholeFileLock lock(stream);
    if (!lock.locked() || !format) return -1;
    va_list args;
    va_start(args, format);
    char* text = nullptr;
    int length = vasprintf(&text, format, args);
    va_end(args);
    // After a failure text has no defined value, so it must not reach the owner that frees it.
    if (length < 0) return -1;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    bool written = dos_fwrite(text, 1, size_t(length), stream) == size_t(length) &&
                   dos_fflush(stream) == 0;
    return written ? length : -1;
}

// Returns the position of the terminator, not the start of the buffer. The buffer needs size + 1
// bytes, since size characters may be followed by the terminator.
char* bbs_locked_read_string(char* buffer, int size, DosStream* stream)
{
    if (!buffer) return nullptr;
    buffer[0] = '\0';
    if (size < 0) return buffer;
    WholeFileLock lock(stream);
    if (!lock.locked()) return buffer;
    int n = 0;
    while (n < size) {
        int c = dos_fgetc(stream);
        // The end of the file does not stop the loop; it stores 0xFF up to size. With size 5 and
        // only "AB" left, the result is A, B and three 0xFF bytes.
        char byte = c < 0 ? char(0xFF) : char(c);
        if (byte == '\0') break;
        buffer[n++] = byte;
        buffer[n] = '\0';
    }
    return buffer + n;
}

// The reader table, shared by the whole program.
namespace {

struct ReaderSlot {
    uint16_t in_use = 0;
    BufferedReader* reader = nullptr;
};
ReaderSlot reader_table[reader_slots];

void free_reader(BufferedReader* reader)
{
    if (reader->stream) dos_fclose(reader->stream);
    delete[] reader->buffer;
    delete reader;
}

// The next byte of the file as it is, loading the next block when the
// current one is used up; -1 at the end or when a block cannot be read.
int raw_next(BufferedReader* r)
{
    // consumed counts bytes loaded into blocks, not bytes handed out, so the end is reached only
    // when left is 0 as well.
    if (r->left == 0) {
        if (r->consumed >= r->length) return -1;
        int32_t block = r->length - r->consumed;
        if (block > reader_block_size) block = reader_block_size;
        // The block is asked for as one item, so a short read counts as a failure and none of it
        // is handed out.
        if (bbs_locked_read(r->buffer, size_t(block), 1, r->stream) != 1) {
            r->left = 0;
            return -1;
        }
        r->left = uint16_t(block);
        r->next = r->buffer;
        r->consumed += block;
    }
    --r->left;
    return *r->next++;
}

}  // namespace

BufferedReader* bbs_reader_open(const char* path)
{
    ReaderSlot* slot = nullptr;
    for (ReaderSlot& s : reader_table)
        if (!s.in_use) {
            slot = &s;
            break;
        }
    if (!slot || !path) return nullptr;
    BufferedReader* reader = new (std::nothrow) BufferedReader;
    if (!reader) return nullptr;
    reader->stream = bbs_open_shared(path, "rb", dos_deny_none);
    if (!reader->stream) {
        delete reader;
        return nullptr;
    }
    reader->buffer = new (std::nothrow) uint8_t[reader_buffer_size];
    if (!reader->buffer) {
        free_reader(reader);
        return nullptr;
    }
    reader->next = reader->buffer;
    // The length is fixed here; text appended to the file later is not seen by this reader.
    int32_t length = bbs_file_length(reader->stream);
    reader->length = length < 0 ? 0 : length;
    static bool closer_added = false;
    // Registered once for all readers, because bbs_add_exit_closer has room for only 8 closers.
    if (!closer_added) {
        bbs_add_exit_closer(bbs_reader_close_all);
        closer_added = true;
    }
    // The slot is claimed last, so a failed open leaves the table unchanged.
    slot->in_use = 1;
    slot->reader = reader;
    return reader;
}

int bbs_reader_getc(BufferedReader* r)
{
    if (!r) return -1;
    int c = raw_next(r);
    if (c < 0) return -1;
    if (c == 26) {
        // Ctrl-Z ends the text; the rest of the file is skipped.
        r->left = 0;
        // With left at 0 and consumed at the length, later calls also report the end.
        r->consumed = r->length;
        return -1;
    }
    if (c != 13) return c;
    // A CR pairs with a following LF, even when the LF opens the next block.
    // Anything else after it is handed out again by the next call.
    int following = raw_next(r);
    if (following < 0) return 13;
    if (following == 10) return 10;
    // Stepping back works across blocks too: a byte that opened a new block is at buffer[0], and
    // next is then buffer + 1. CR CR LF thus gives 13, then 10.
    --r->next;
    ++r->left;
    return 13;
}

char* bbs_reader_gets(char* buffer, int size, BufferedReader* reader)
{
    if (!buffer || size < 1) return nullptr;
    buffer[0] = '\0';
    if (size < 2) return nullptr;
    int n = 0;
    // One place is kept for the terminator: with size 5, "HELLO" and a line feed come as "HELL",
    // then "O" with the line feed.
    while (n < size - 1) {
        int c = bbs_reader_getc(reader);
        if (c < 0) break;
        buffer[n++] = char(c);
        if (c == 10) break;
    }
    // Null means that nothing was read; a last line without a line feed is still returned.
    if (n == 0) return nullptr;
    buffer[n] = '\0';
    return buffer;
}

void bbs_reader_close(BufferedReader* reader)
{
    if (!reader) return;
    // Only a reader found in the table is freed; an unknown pointer is ignored.
    for (ReaderSlot& s : reader_table)
        if (s.in_use && s.reader == reader) {
            s.in_use = 0;
            s.reader = nullptr;
            free_reader(reader);
            return;
        }
}

void bbs_reader_close_all()
{
    for (ReaderSlot& s : reader_table)
        if (s.in_use) bbs_reader_close(s.reader);
}

int bbs_reader_open_count()
{
    int open = 0;
    for (const ReaderSlot& s : reader_table) open += s.in_use;
    return open;
}

}  // namespace vesk
