// Shared fixture of the drop-file tests: a fresh control block with its own
// line slots, a temporary directory for the files, and sample drop files of
// every format as the BBS writes them (CR LF line ends).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/control.h"
#include "door/drop_file.h"
#include "door/exitinfo.h"
#include "door/drop_file_write.h"
#include "door/exit.h"
#include "door/runtime.h"
#include "platform/dos/dos_file.h"

using namespace vesk;

namespace drop_test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each line kept gets its CR LF, the last one too. A count past the end takes all lines and 0
// gives an empty file, so a test can cut a sample after any line.
inline std::string crlf(const Lines& lines, size_t count = SIZE_MAX)
{
    std::string out;
    for (size_t i = 0; i < lines.size() && i < count; ++i) out += lines[i] + "\r\n";
    return out;
}

inline Lines door_sys_52()
{
    return {"COM2:", "19200", "8", "3", "19200", "Y", "Y", "Y", "Y", "JOHN DOE",
            "Springfield, IL", "555-123-4567", "555-765-4321", "SECRET", "30", "120",
            "01/15/26", "2700", "45", "GR", "24", "N", "ABCDEFG", "1", "12/31/99", "42", "Z",
            "10", "20", "100", "9999", "05/05/70", "C:\\BBS\\MSGS", "C:\\BBS\\FILES",
            "Jane Smith", "JD", "00:30", "Y", "N", "Y", "7", "0", "01/15/26", "10:15", "09:00",
            "32768", "5", "300", "400", "A comment about John", "0", "77"};
}

inline Lines door_sys_31()
{
    Lines lines = door_sys_52();
    lines.resize(31);
    return lines;
}

inline Lines chain_txt()
{
    return {"42", "Johnny", "John Doe", "Jdoe", "42", "M", "1000.00", "01/15/26", "80", "24",
            "30", "1", "0", "1", "1", "    2700.00", "C:\\BBS\\GEN\\", "C:\\BBS\\DATA\\",
            "BBS.LOG", "19200", "2", "My BBS", "Secret", "1234", "0", "1", "2", "3", "4", "5"};
}

inline Lines sfdoors_dat(bool with_line_33)
{
    Lines lines = {"42", "John Doe", "Secret", "John", "19200", "2", "45", "36000", "C:\\BBS\\",
                   "TRUE", "30", "10", "20", "60", "600", "120", "FALSE", "0", "0", "0", "TRUE",
                   "1", "2", "3", "0", "0", "0", "100", "300", "400", "555-123-4567",
                   "Springfield"};
    if (with_line_33) lines.push_back("extra");
    return lines;
}

// First and last names have separate lines (2 and 3, 7 and 8), which the reader joins with a
// blank.
inline Lines dorinfo_def()
{
    return {"My BBS", "JANE", "SMITH", "COM2", "19200 BAUD,N,8,1", "0", "JOHN", "DOE",
            "SPRINGFIELD", "1", "30", "45"};
}

// A telnet caller on socket 5.
inline Lines door32_sys()
{
    return {"2", "5", "38400", "Mystic BBS v1.12", "42", "john doe", "johnny", "30", "45", "1", "3"};
}

inline Lines callinfo_bbs()
{
    Lines lines(31, "x");
    lines[0] = "JOHN DOE";
    lines[2] = "SPRINGFIELD";
    lines[3] = "30";
    lines[4] = "45";
    lines[5] = "MONO";
    lines[6] = "SECRET";
    lines[16] = "555-123-4567";
    lines[22] = "24";
    lines[28] = "COM2";
    lines[30] = "19200";
    return lines;
}

// The code under test works on the globals door and door_rt, so each test starts by resetting them
// and ends by releasing what they point to.
class DropFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        door_runtime_reset();
        for (char*& slot : door.line_slots) slot = static_cast<char*>(std::calloc(door_line_slot_size, 1));
        for (const char* name : {"RA", "QUICK", "PCB", "BBS", "DOOR_DRIVE_C"}) unsetenv(name);
        std::string pattern = (fs::temp_directory_path() / "vesk-drop-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        saved_cwd_ = fs::current_path();
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Leaves the temporary directory before it is removed, in case the test changed into it.
        fs::current_path(saved_cwd_, ignored);
        for (char*& slot : door.line_slots) {
            std::free(slot);
            slot = nullptr;
        }
        free_exitinfo_buffers();
        fs::remove_all(dir_, ignored);
    }
    // Tests that read EXITINFO.BBS without writing it back leave these buffers allocated. After a
    // write-back they are null and freeing them does nothing.
    static void free_exitinfo_buffers()
    {
        for (uint8_t** buffer : {&door_rt.exitinfo_base_record, &door_rt.exitinfo_extension,
                                 &door_rt.exitinfo_large_record}) {
            std::free(*buffer);
            *buffer = nullptr;
        }
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A missing file also reads as an empty string.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets a file's DOS date and time: day of January 2026, hour and minute.
    void stamp(const std::string& name, int day, int hour, int minute = 0) const
    {
        // DOS packing: year since 1980 from bit 9, month from bit 5, then the day; hour from bit
        // 11, minute from bit 5. 15 January gives 46 * 512 + 32 + 15 = 23599.
        DosDateTime when{uint16_t((2026 - 1980) << 9 | 1 << 5 | day), uint16_t(hour << 11 | minute << 5)};
        ASSERT_TRUE(dos_set_path_time(path(name).c_str(), when));
    }
    // Points bbs_dir at a directory (or file) of the temporary tree.
    void use_bbs_dir(const std::string& relative = "") const
    {
        std::string p = relative.empty() ? dir_ : path(relative);
        std::snprintf(door.bbs_dir, sizeof door.bbs_dir, "%s", p.c_str());
    }
    // A fresh session for another read within one test.
    void fresh_control() const
    {
        // The slot pointers are carried over the reset, so the same memory is used again and
        // TearDown can free it. Files in dir_ stay, but fields such as bbs_dir and info_type must
        // be set after this call.
        char* slots[door_line_slot_count];
        std::memcpy(slots, door.line_slots, sizeof slots);
        free_exitinfo_buffers();
        door_runtime_reset();
        for (int i = 0; i < door_line_slot_count; ++i) {
            // Ending the text at its first byte is enough for the slot to read as empty.
            slots[i][0] = '\0';
            door.line_slots[i] = slots[i];
        }
    }

    std::string dir_;
    fs::path saved_cwd_;
};

}  // namespace drop_test
