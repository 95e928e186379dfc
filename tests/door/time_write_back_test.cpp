// The caller's time through a whole session: start-up withholds what exceeds
// the door's limit, the kernel counts the minutes on the fake clock, the
// sysop gives minutes, and the exit writes the settled time back into the
// drop file the BBS reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "platform/fixed_text.h"
#include "platform/keyboard.h"
#include "platform/little_endian.h"
#include "session/kernel.h"
#include "tests/support/session_fixture.h"

namespace {

class TimeWriteBackTest : public StartUpTest {
protected:
    std::string read_file(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A DOOR.SYS of a local caller with 30 minutes left, beside an EXITINFO.BBS
// of the base size that says 100 minutes were used today.
std::string door_sys()
{
    const char* lines[] = {"COM0:", "0", "8", "1", "0", "Y", "Y", "Y", "Y", "JOHN DOE",
                           "Springfield", "555-1234", "555-4321", "SECRET", "30", "12",
                           "01/15/26", "1800", "30", "GR", "24", "N", "ABC", "1", "12/31/99",
                           "42", "Z", "10", "20", "100", "9999"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

TEST_F(TimeWriteBackTest, SettledTimeReachesTheDropFile)
{
    struct Case {
        int minutes_given;       // Up arrows the sysop presses
        int16_t left_at_exit;    // written at offset 435
        int16_t used_at_exit;    // offset 387
    } cases[] = {{0, 25, 100}, {3, 28, 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes_given);
        fresh_session();
        write_file("DOOR.SYS", door_sys());
        std::string exitinfo(476, '\0');
        le_put_u16(reinterpret_cast<uint8_t*>(exitinfo.data()) + 387, 100);
        write_file("EXITINFO.BBS", exitinfo);
        text_copy(door.bbs_dir, dir.c_str());
        door.max_door_time = 20;
        door_init();
        ASSERT_EQ(door.info_type, info_exitinfo_base);
        ASSERT_EQ(door.user_time_left, 20);
        door.inactivity_timeout = 0;
        door.exit_no_terminate = 1;

        for (int i = 0; i < c.minutes_given; ++i) keyboard_push_key(bios_key_up);
        for (int minute = 0; minute < 5; ++minute) {
            clock.advance_seconds(60);
            door_kernel();
        }
        EXPECT_EQ(door.user_time_left, 15 + c.minutes_given);
        door_exit(0, 0);

        const std::string written = read_file("EXITINFO.BBS");
        ASSERT_EQ(written.size(), 476u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
        EXPECT_EQ(le_get_i16(bytes + 435), c.left_at_exit);
        EXPECT_EQ(le_get_i16(bytes + 387), c.used_at_exit);
        // With EXITINFO.BBS read, DOOR.SYS stays as the BBS wrote it.
        EXPECT_EQ(read_file("DOOR.SYS"), door_sys());
    }
}

}  // namespace
