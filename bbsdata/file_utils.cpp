// File copy keeping date and time, and the text edits.
#include "bbsdata/file_utils.h"

#include <cstring>
#include <memory>
#include <new>

#include "bbsdata/record_file.h"
#include "bbsdata/text_files.h"
#include "platform/host/ascii_text.h"
#include "platform/dos/dos_file.h"

namespace vesk {

namespace {

constexpr size_t copy_block_size = 61440;

// Closes a stream at the end of a scope.
struct StreamCloser {
    void operator()(DosStream* stream) const { dos_fclose(stream); }
};
using OwnedStream = std::unique_ptr<DosStream, StreamCloser>;

bool copy_blocks(DosStream* from, DosStream* to, uint8_t* buffer)
{
    // The length is taken once, before the loop. A file of 150000 bytes goes in blocks of 61440,
    // 61440 and 27120; an empty one skips the loop and succeeds.
    int32_t remaining = bbs_file_length(from);
    if (remaining < 0) return false;
    while (remaining > 0) {
        size_t block = size_t(remaining) < copy_block_size ? size_t(remaining) : copy_block_size;
        // Each block is one item of its full size, so a short transfer counts as 0 items and ends
        // the copy.
        if (bbs_locked_read(buffer, block, 1, from) != 1) return false;
        if (bbs_locked_write(buffer, block, 1, to) != 1) return false;
        remaining -= int32_t(block);
    }
    return true;
}

}  // namespace

bool bbs_copy_file(const char* source, const char* destination)
{
    if (!source || !destination) return false;
    // Onto itself the sharing modes would refuse the second open only after
    // every retry; the copy could never succeed.
    if (dos_same_file(source, destination)) return false;
    // The buffer and the source come first because "wb" empties the destination: a failure up to
    // that point leaves an existing file as it was.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[copy_block_size]);
    if (!buffer) return false;
    OwnedStream from(bbs_open_shared(source, "rb", dos_deny_write));
    if (!from) return false;
    DosDateTime when{};
    bool dated = dos_get_file_time(from.get(), &when);
    OwnedStream to(bbs_open_shared(destination, "wb", dos_deny_write));
    if (!to) return false;
    if (!copy_blocks(from.get(), to.get(), buffer.get())) return false;
    // The buffered bytes must go out before the time is set, as a later write would stamp the file
    // anew.
    if (dos_fflush(to.get()) != 0) return false;
    // A source time that could not be read does not stop the copy, but the result is then false.
    return dated && dos_set_file_time(to.get(), when);
}

char* bbs_strip_newline(char* text)
{
    if (!text) return text;
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
    return text;
}

char* bbs_trim(char* text)
{
    if (!text) return text;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    // A text of spaces only is already empty here, so this stops at once.
    size_t start = 0;
    while (text[start] == ' ') ++start;
    // The ranges may overlap, hence memmove; the extra byte is the closing zero.
    if (start > 0) std::memmove(text, text + start, length - start + 1);
    return text;
}

char* bbs_capitalise_words(char* text)
{
    return text ? ascii_capitalise_words(text) : text;
}

}  // namespace vesk
