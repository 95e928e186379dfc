// Fuzz target of the language list: the input becomes the node's
// NWORK\LANGUAGE.MNU and the language door's loader reads it. The list
// equals a small model of the reader: the file's text (a CR before a line
// feed and everything from a Ctrl-Z on do not count) in pieces of at most
// 40 characters, each ending after a line feed, which is dropped; at most
// 20 of them, each up to its first NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/language_door.h"
#include "fuzz/fuzz_files.h"
#include "platform/host/fixed_text.h"

using namespace vesk;

namespace {

std::vector<std::string> model(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        text += char(data[i]);
    }
    std::vector<std::string> list;
    for (size_t at = 0; at < text.size() && list.size() < app_language_max;) {
        size_t end = at;
        while (end < text.size() && end - at < app_language_size - 1 && text[end] != '\n') ++end;
        if (end < text.size() && end - at < app_language_size - 1) ++end;  // the line feed
        std::string entry = text.substr(at, end - at);
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        list.push_back(entry.substr(0, entry.find('\0')));
        at = end;
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz_make_directory()) std::system(("mkdir -p " + fuzz_directory + "/NWORK").c_str());
    const std::string path = fuzz_directory + "/NWORK/LANGUAGE.MNU";
    if (!fuzz_write_file(path, data, size)) return 0;
    // C: is the host's root, so the host path is the DOS path too.
    text_copy(language_menu_path, path.c_str());
    language_count = 0;
    app_load_languages();
    const std::vector<std::string> expected = model(data, size);
    if (language_count != int16_t(expected.size())) fuzz_fail("the count differs from the model's");
    for (int i = 0; i < app_language_max; ++i) {
        const std::string entry = i < language_count ? expected[size_t(i)] : std::string();
        if (entry != LanguageTable[i]) fuzz_fail("entry " + std::to_string(i + 1) + " differs from the model's");
    }
    return 0;
}
