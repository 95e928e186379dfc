// Fuzz target of display files: the first byte picks the caller's abilities,
// page pausing, display codes, a hotkey menu and the screen length; the next
// bytes up to the first NUL are keys the caller types; the rest is the file,
// shown as FUZZ.ANS (or FUZZ.RIP with FUZZ.ANS as its companion). Whatever
// the keys ask, the caller then presses 'y' (yes at the prompt, a key of the
// hotkey menu), so no prompt waits for ever.
//
// When the caller types nothing and the file is shown (no hotkey menu), with
// display codes off or a file without code bytes, the caller receives the
// file's bytes exactly, with a page prompt (prompt, erased again) before
// each line where a small model of the page counter says: a piece of a line
// is at most 255 bytes and ends at a line feed; a piece ending in a line
// feed, or in a carriage return whose line feed does not follow, ends a
// line; the count starts at 2 and the prompt comes before the line that
// brings it to the screen length, which starts it again. A RIP file reaches
// the caller exactly, without prompts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "term/display_file.h"

using namespace vesk;

namespace {

constexpr const char* prompt = "Continue? [Y/n/=]";

bool write_file(const std::string& name, const uint8_t* data, size_t size)
{
    return fuzz_write_file(fuzz_directory + "/" + name, data, size);
}

// The bytes the emulation takes as codes.
bool has_code_bytes(const std::string& file)
{
    for (unsigned char c : file)
        if (c == 0 || c == 1 || c == 6 || c == 11 || c == 12 || c == 22 || c == 25 || c == 27) return true;
    return false;
}

// The offsets in the file before which the model puts a page prompt.
std::vector<size_t> prompt_offsets(const std::string& file, unsigned screen_length)
{
    std::vector<size_t> offsets;
    if (screen_length < 3) return offsets;
    unsigned count = 2;
    for (size_t at = 0; at < file.size();) {
        size_t end = at;
        while (end < file.size() && end - at < 255 && file[end] != '\n') ++end;
        if (end < file.size() && end - at < 255) ++end;  // the line feed
        const char last = file[end - 1];
        const bool line_end = last == '\n' || (last == '\r' && (end == file.size() || file[end] != '\n'));
        if (line_end && ++count >= screen_length) {
            offsets.push_back(at);
            count = 2;
        }
        at = end;
    }
    return offsets;
}

// Colour codes the prompt may carry around it: ANSI ESC [ ... m and the
// AVATAR colour ^V ^A a.
size_t skip_colour(const std::string& sent, size_t at)
{
    for (;;) {
        if (sent.compare(at, 2, "\x1b[") == 0) {
            size_t m = sent.find('m', at + 2);
            if (m == std::string::npos) std::abort();
            at = m + 1;
        } else if (sent.compare(at, 2, "\x16\x01") == 0 && at + 2 < sent.size()) {
            at += 3;
        } else {
            return at;
        }
    }
}

// The caller's bytes against the file with the model's prompts.
void check_received(const std::string& sent, const std::string& file, const std::vector<size_t>& prompts)
{
    std::string erase;
    for (size_t i = 0; i < std::strlen(prompt); ++i) erase += "\b \b";
    size_t at = 0, from = 0;
    for (size_t offset : prompts) {
        if (sent.compare(at, offset - from, file, from, offset - from) != 0) std::abort();
        at = skip_colour(sent, at + (offset - from));
        if (sent.compare(at, std::strlen(prompt), prompt) != 0) std::abort();
        at = skip_colour(sent, at + std::strlen(prompt));
        if (sent.compare(at, erase.size(), erase) != 0) std::abort();
        at += erase.size();
        from = offset;
    }
    if (sent.size() - at != file.size() - from || sent.compare(at, std::string::npos, file, from) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_make_directory();
    if (size < 1) return 0;
    fuzz_session_start();
    const uint8_t flags = data[0];
    door.user_ansi = 1;
    door.user_rip = (flags >> 0) & 1;
    door.page_pausing = (flags >> 1) & 1;
    door.display_codes_off = (flags >> 2) & 1;
    door.display_pause_allowed = door.display_stop_allowed = 1;
    door.user_screen_length = static_cast<uint16_t>((flags >> 4) * 3);
    door.text_page_prompt = prompt;
    door.text_sending_rip = "\xb4 Sending RIP File \xc3";
    door.page_yes_key = 'y';
    door.page_no_key = 'n';
    door.page_nonstop_key = '=';
    door.page_prompt_colour = 0x0F;
    size_t at = 1;
    while (at < size && data[at] != 0) fuzz_line.inbound.push_back(data[at++]);
    const bool typed = at > 1;
    if (at < size) ++at;
    // A 'y' at every kernel run once the typed keys are used up.
    door.kernel_hook = [] {
        if (fuzz_line.inbound.empty()) fuzz_line.inbound.push_back('y');
    };

    for (const char* name : {"FUZZ.ANS", "FUZZ.RIP"}) {
        std::error_code ignored;
        std::filesystem::remove(fuzz_directory + "/" + name, ignored);
    }
    if (!write_file("FUZZ.ANS", data + at, size - at)) return 0;
    if (door.user_rip && !write_file("FUZZ.RIP", data + at, size - at)) return 0;
    const std::string base = fuzz_directory + "/FUZZ";
    if (flags & 0x08) {
        door_hotkey_menu(base.c_str(), "xyz", 1);
        return 0;
    }
    if (door_send_file(base.c_str()) != 1) std::abort();
    if (typed) return 0;
    const std::string file(reinterpret_cast<const char*>(data) + at, size - at);
    if (door.user_rip) {
        if (fuzz_line.sent != file) std::abort();
    } else if (door.display_codes_off || !has_code_bytes(file)) {
        const auto prompts =
            door.page_pausing ? prompt_offsets(file, door.user_screen_length) : std::vector<size_t>();
        check_received(fuzz_line.sent, file, prompts);
    }
    return 0;
}
