// The activity log's settings and texts as start-up settles them, and that
// no log file is written without a writer.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/control.h"
#include "door/exit.h"
#include "door/init.h"
#include "door/log.h"
#include "tests/support/session_fixture.h"

namespace {

using DoorLogTest = StartUpTest;

TEST_F(DoorLogTest, ApplicationTextIsKeptOthersGetBuiltIns)
{
    door.log_messages[8] = "Caller wants the sysop";
    door.local_mode = 1;
    door_init();
    EXPECT_STREQ(door.log_messages[8], "Caller wants the sysop");
    EXPECT_STREQ(door.log_messages[0], "Carrier lost, exiting door");
    EXPECT_STREQ(door.log_messages[5], "Exiting door with errorlevel %d");
    EXPECT_STREQ(door.log_messages[13], "Exiting door");
    EXPECT_STREQ(door.log_file_name, "DOOR.LOG");
}

TEST_F(DoorLogTest, NoWriterNoFile)
{
    EXPECT_EQ(door_log_write, nullptr);
    EXPECT_EQ(door_log_close, nullptr);
    door.local_mode = 1;
    door_init();
    door.exit_no_terminate = 1;
    door_exit(0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "DOOR.LOG"));
}

}  // namespace
