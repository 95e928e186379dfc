// Fuzz target of the DOOR_LINE and DOOR_CHARSET settings: the input, split
// at its first NUL, is the two values (a value starting with 0xFF stands
// for a setting that is not there). What the line's reader takes from them,
// without opening anything, equals a small model: unset or "stdio" is
// standard input and output; "fd:N" and "telnet:N" a descriptor N of 0 to
// 65535 (blanks and a sign before the digits as strtol takes them, nothing
// after); anything else a device path. The character set is cp437, utf8
// (or UTF-8) or auto in any case; unset, auto on a telnet socket and cp437
// on any other line; any other value is refused, and so is a bad number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/host/line.h"

using namespace vesk;

namespace {

struct Model {
    LineSetting::Way way = LineSetting::Way::stdio;
    int fd = -1;
    std::string device, charset;
    bool usable = true;
};

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The descriptor of "fd:N" or "telnet:N", -1 when N is no number of one.
int descriptor(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return -1;
    long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return -1;
        value = value * 10 + (text[at] - '0');
        if (value > 65535) return -1;
    }
    return negative && value != 0 ? -1 : int(value);
}

Model model(const char* line, const char* charset)
{
    Model m;
    const std::string how = line && *line ? line : "stdio";
    if (how == "stdio") {
        m.way = LineSetting::Way::stdio;
    } else if (how.rfind("fd:", 0) == 0 || how.rfind("telnet:", 0) == 0) {
        const bool telnet = how[0] == 't';
        m.way = telnet ? LineSetting::Way::telnet : LineSetting::Way::descriptor;
        m.fd = descriptor(how.substr(telnet ? 7 : 3));
        m.usable = m.fd >= 0;
    } else {
        m.way = LineSetting::Way::device;
        m.device = how;
    }
    if (charset && *charset) {
        std::string name;
        for (const char* p = charset; *p; ++p) name += char(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
        if (name == "utf-8") name = "utf8";
        if (name == "cp437" || name == "utf8" || name == "auto")
            m.charset = name;
        else
            m.usable = false;
    } else {
        m.charset = m.way == LineSetting::Way::telnet ? "auto" : "cp437";
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    std::string line = all.substr(0, nul), charset = nul == std::string::npos ? "" : all.substr(nul + 1);
    charset = charset.substr(0, charset.find('\0'));
    const char* line_value = line.rfind("\xFF", 0) == 0 ? nullptr : line.c_str();
    const char* charset_value = charset.rfind("\xFF", 0) == 0 ? nullptr : charset.c_str();

    const LineSetting got = line_setting(line_value, charset_value);
    const Model expected = model(line_value, charset_value);
    if (got.why.empty() != expected.usable) fuzz_fail("usable or not, unlike the model");
    if (!expected.usable) {
        if (got.setting.rfind("DOOR_LINE=", 0) != 0 && got.setting.rfind("DOOR_CHARSET=", 0) != 0)
            fuzz_fail("a refusal that names no setting");
        return 0;
    }
    if (got.way != expected.way || got.charset != expected.charset) fuzz_fail("the way or the character set");
    if ((got.way == LineSetting::Way::descriptor || got.way == LineSetting::Way::telnet) && got.fd != expected.fd)
        fuzz_fail("the descriptor");
    if (got.way == LineSetting::Way::device && got.device != expected.device) fuzz_fail("the device");
    return 0;
}
