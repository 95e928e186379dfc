// The sysop sees what the caller sees: display files are sent to a caller,
// the bytes the caller receives are fed into an 80 x 25 libvterm screen (a
// terminal emulator no one here wrote; bold shows as bright, code page 437
// maps to Unicode), and rows 1 to 23 are compared with the door's local
// screen, read through the screen dump, cell by cell: character and colours.
// The places where the PC's emulation and a VT terminal differ on purpose
// are named case by case at the end.
#include "door/runtime.h"
#include "term/display_file.h"

#include "platform/host/cp437.h"
#include "platform/console/screen_dump.h"
#include "term/emulation.h"
#include "tests/term/term_fixture.h"

#include <vterm.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

using namespace vesk;

namespace {

constexpr int compared_rows = 23;

// PC colour values by ANSI colour number.
constexpr uint8_t ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One compared cell: the character as Unicode and the PC attribute.
struct Cell {
    char32_t ch;
    uint8_t attribute;
};

// What a VT terminal shows, as PC cells.
class CallerTerminal {
public:
    CallerTerminal() : vt_(vterm_new(25, 80))
    {
        vterm_set_utf8(vt_, 1);
        VTermState* state = vterm_obtain_state(vt_);
        vterm_state_set_bold_highbright(state, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~CallerTerminal() { vterm_free(vt_); }

    // The caller's bytes: code page 437 characters become Unicode. This
    // libvterm leaves out ESC [ s and ESC [ u, which the callers' terminals
    // take as saving and restoring the cursor: they become ESC 7 and ESC 8.
    void feed(const std::string& bytes)
    {
        std::string utf8;
        for (size_t k = 0; k < bytes.size(); ++k) {
            const unsigned char b = static_cast<unsigned char>(bytes[k]);
            if (bytes.compare(k, 3, "\x1b[s") == 0 || bytes.compare(k, 3, "\x1b[u") == 0) {
                utf8 += bytes[k + 2] == 's' ? "\x1b" "7" : "\x1b" "8";
                k += 2;
            } else if (b < 0x80) {
                utf8 += static_cast<char>(b);
            } else {
                char encoded[4];
                utf8.append(encoded, utf8_encode(cp437_unicode[b], encoded));
            }
        }
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }

    Cell cell(int column, int row) const  // from 1, column first
    {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        const char32_t ch = c.chars[0] == 0 ? U' ' : c.chars[0];
        int fg = 7, bg = 0;
        if (VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
            fg = ansi_to_pc[c.fg.indexed.idx & 7] | (c.fg.indexed.idx & 8);
        if (c.attrs.bold) fg |= 8;
        if (VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
            bg = ansi_to_pc[c.bg.indexed.idx & 7];
        return {ch, static_cast<uint8_t>(fg | bg << 4 | (c.attrs.blink ? 0x80 : 0))};
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FidelityTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        enter_temp_dir();
        door.display_codes_off = 1;
        door.page_pausing = 1;
        door.user_screen_length = 23;
        door.display_pause_allowed = door.display_stop_allowed = 1;
        // The door's output window: rows 1 to 23 above the status line.
        screen_window_output();
    }

    // The local screen as the screen dump writes it.
    std::string dump()
    {
        const std::string path = (dir / "screen.bin").string();
        EXPECT_TRUE(screen_dump_write(path.c_str()));
        return read_file(path);
    }

    // Shows the file to the caller; the cells of rows 1 to 23 that differ.
    std::vector<std::string> differences(const std::string& name, const std::string& bytes,
                                         const std::string& caller_as_ansi = "")
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        line.forget();
        EXPECT_EQ(door_send_file(name.c_str()), 1);
        const std::string local = dump();
        EXPECT_EQ(local.size(), 4000u);
        CallerTerminal caller;
        caller.feed(caller_as_ansi.empty() ? line.sent : caller_as_ansi);
        std::vector<std::string> found;
        for (int row = 1; row <= compared_rows && local.size() == 4000; ++row)
            for (int column = 1; column <= 80; ++column) {
                const size_t at = static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
                const uint8_t byte = static_cast<uint8_t>(local[at]);
                const Cell mine{cp437_unicode[byte] == 0 ? U' ' : cp437_unicode[byte],
                                static_cast<uint8_t>(local[at + 1])};
                const Cell theirs = caller.cell(column, row);
                // A blank shows only its background.
                const bool blank = mine.ch == U' ' && theirs.ch == U' ';
                const uint8_t mask = blank ? 0x70 : 0xFF;
                if (mine.ch != theirs.ch || (mine.attribute & mask) != (theirs.attribute & mask)) {
                    std::ostringstream s;
                    s << "row " << row << " column " << column << ": door U+" << std::hex
                      << static_cast<uint32_t>(mine.ch) << " attribute "
                      << int(mine.attribute) << ", terminal U+" << static_cast<uint32_t>(theirs.ch)
                      << " attribute " << int(theirs.attribute);
                    found.push_back(s.str());
                }
            }
        return found;
    }
};

// The AVATAR codes that have an ANSI form, as the ANSI a caller would get.
std::string avatar_as_ansi(const std::string& avt)
{
    std::string out;
    auto sgr = [](uint8_t a) {
        std::string s = "\x1b[0";
        if (a & 0x80) s += ";5";
        if (a & 0x08) s += ";1";
        constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        s += ";3" + std::to_string(ansi[a & 7]) + ";4" + std::to_string(ansi[(a >> 4) & 7]) + "m";
        return s;
    };
    for (size_t k = 0; k < avt.size(); ++k) {
        const uint8_t b = static_cast<uint8_t>(avt[k]);
        auto next = [&] { return k + 1 < avt.size() ? static_cast<uint8_t>(avt[++k]) : 0; };
        if (b == 0x19) {
            const char ch = static_cast<char>(next());
            out += std::string(next(), ch);
        } else if (b == 0x0c) {
            out += "\x1b[0m\x1b[2J\x1b[H";
        } else if (b == 0x16) {
            switch (next()) {
            case 1: out += sgr(next()); break;
            case 2: out += "\x1b[5m"; break;
            case 3: out += "\x1b[A"; break;
            case 4: out += "\x1b[B"; break;
            case 5: out += "\x1b[D"; break;
            case 6: out += "\x1b[C"; break;
            case 7: out += "\x1b[K"; break;
            case 8: {
                const int row = next();
                out += "\x1b[" + std::to_string(row) + ";" + std::to_string(next()) + "H";
                break;
            }
            default: ADD_FAILURE() << "no ANSI form for this AVATAR command"; break;
            }
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (size_t k = 0; k < lines.size() && k < 12; ++k) s += lines[k] + "\n";
    return s;
}

TEST_F(FidelityTest, AnsiScreensLookTheSameOnBothSides)
{
    door.user_ansi = 1;
    const std::string box_top = "\xc9" + std::string(30, '\xcd') + "\xbb";
    const std::string box_side = "\xba" + std::string(30, ' ') + "\xba";
    const std::string box_bottom = "\xc8" + std::string(30, '\xcd') + "\xbc";
    struct Screen {
        const char* name;
        std::string bytes;
    };
    const Screen screens[] = {
        {"moves and colours",
         "\x1b[2J\x1b[H\x1b[1;33;44m Title \x1b[0m\r\n"
         "\x1b[5;10H\x1b[31mred \x1b[1mbright red \x1b[5mblinking\x1b[0m plain\r\n"
         "\x1b[10;1H\x1b[32mgreen\x1b[3Cthree on\x1b[2Dtwo back\x1b[Aup\x1b[2Bdown\x1b[0m\r\n"
         "\x1b[15;1H\x1b[30;47m black on white \x1b[1;37;41m bright white on red \x1b[0m\r\n"
         "\x1b[;40Hrow one\x1b[20Hrow twenty\x1b[0;0H*\x1b[23;99H\x1b[5A\x1b[99D#\r\n"},
        {"clears",
         "\x1b[2J\x1b[H" + std::string(6, ' ') + "\r\n" +
             [] {
                 std::string s;
                 for (int r = 2; r <= 20; ++r)
                     s += "\x1b[3" + std::to_string(r % 8) + "mrow " + std::to_string(r) +
                          " with some text to clear in parts\r\n";
                 return s;
             }() +
             "\x1b[0;44m\x1b[3;5H\x1b[K\x1b[4;5H\x1b[0K\x1b[5;8H\x1b[1K\x1b[6;8H\x1b[2K"
             "\x1b[0;42m\x1b[9;10H\x1b[1J\x1b[0;45m\x1b[17;20H\x1b[J\x1b[0m\x1b[18;1Hafter"},
        {"long lines wrap at column 80",
         "\x1b[2J\x1b[H" + std::string(200, 'a') + "\r\n\x1b[1;36m" + std::string(81, 'b') +
             "\r\n" + std::string(159, 'c') + "\x1b[0m\r\nend\r\n"},
        {"box drawing",
         "\x1b[2J\x1b[H\r\n     \x1b[1;34m" + box_top + "\r\n     " + box_side + "\r\n     " +
             box_side + "\r\n     " + box_bottom + "\x1b[3;10H\x1b[1;33m\xdb\xb2\xb1\xb0 Box "
             "\xb0\xb1\xb2\xdb\x1b[0m\x1b[7;1H\xda\xc4\xc2\xc4\xbf\r\n\xb3 \xc5 \xb3\r\n\xc0\xc4\xc1\xc4\xd9\r\n"},
        {"save and restore the cursor",
         "\x1b[2J\x1b[H\x1b[6;20Hsaved\x1b[s\x1b[12;1Helsewhere\x1b[u here\x1b[s\r\n\x1b[1;1Htop"
         "\x1b[u again\r\n"},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        const auto found = differences("SCREEN.ANS", s.bytes);
        EXPECT_TRUE(found.empty()) << found.size() << " cells differ:\n" << joined(found);
    }
}

TEST_F(FidelityTest, TheDemoMenuLooksTheSameOnBothSides)
{
    door.user_ansi = 1;
    const std::string menu = read_file(std::filesystem::path(VESK_SOURCE_DIR) / "demo" / "NODE1" /
                                       "VESKMENU.ANS");
    ASSERT_FALSE(menu.empty());
    const auto found = differences("VESKMENU.ANS", menu);
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST_F(FidelityTest, AvatarScreensLookLikeTheirAnsiForm)
{
    door.user_avatar = 1;
    const std::string avt = std::string("\x0c\x16\x01\x1e Title \x16\x01\x07\r\n") +
                            "\x16\x08\x05\x0a\x16\x01\x0c" "red\x16\x02 blink\x16\x01\x07\r\n" +
                            "\x19\xc4\x32\x16\x08\x08\x01" + "abcdef\x16\x05\x16\x05\x16\x07" +
                            "\x16\x08\x0a\x14\x16\x03\x16\x03X\x16\x04\x16\x06Y\r\n" +
                            "\x16\x01\x4f\x19 \x28\x16\x01\x07\r\n";
    const auto found = differences("SCREEN.AVT", avt, avatar_as_ansi(avt));
    EXPECT_TRUE(found.empty()) << joined(found);
}

// Where the PC and a VT terminal differ on purpose: the door draws what a
// PC's ANSI driver draws, which is what ANSI screens made for BBS callers
// expect. Each case must still differ, so that a note here never goes stale.
TEST_F(FidelityTest, PurposefulDifferences)
{
    door.user_ansi = 1;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        // The PC wraps as soon as column 80 is written; a VT waits for the
        // next character, so its CR LF after a full row leaves no blank row.
        {"a row of exactly 80 then CR LF", std::string(80, '=') + "\r\nnext\r\n"},
        // ESC [2J also homes the cursor on the PC; a VT keeps it.
        {"ESC[2J homes the cursor", "\x1b[5;5H\x1b[2Jhere"},
        // ESC [7m swaps the two halves of the PC colour, and later colour
        // changes act on the swapped halves; a VT keeps a reverse flag.
        {"reverse then a foreground", "\x1b[7m\x1b[31mreversed"},
        // ESC [2m clears bright on the PC; on a VT it is faint, bold stays.
        {"2 clears bright", "\x1b[1;32m\x1b[2mgreen"},
        // ESC [4m is blue on a colour PC; a VT underlines.
        {"4 is blue", "\x1b[4munderline"},
        // A tab is a glyph on the PC screen; a VT moves to the next stop.
        {"tab", "a\tb"},
        // ESC [0H, a one-parameter position with row 0, is row 1 on both;
        // but an empty first parameter and nothing after it (ESC [;H) keeps
        // the row on the PC.
        {"ESC[;H keeps the row", "\x1b[5;5H\x1b[;Hx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        video_reset();
        screen_init();
        screen_window_output();
        EXPECT_FALSE(differences("CASE.ANS", c.bytes).empty());
    }
}

}  // namespace
