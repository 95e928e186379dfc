// The language door run by a DOOR.SYS in the node directory: the session it
// describes, and the drop file written back at the end; a DOOR.SYS that ends
// too early ends the door with the drop-file error.
#include <gtest/gtest.h>

#include "tests/app/door_runs.h"

namespace {

void make_door_sys_node(const NodeDir& node, const std::string& drop_file)
{
    node.make_local_node(three_languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DOOR.SYS", drop_file);
}

TEST(DropFileSession, DoorSysRunsItsSessionAndIsWrittenBack)
{
    NodeDir node;
    make_door_sys_node(node, door_sys(52, "john doe"));
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    ASSERT_TRUE(door.wait_for_screen_text(prompt_text))
        << door.last_dump().text() << " output " << door.output();
    std::string row24 = door.last_dump().row_text(24), row25 = door.last_dump().row_text(25);
    EXPECT_EQ(row24.rfind("John Doe of Springfield, IL at 0 BPS", 0), 0u) << row24;
    EXPECT_NE(row25.find("Time: 45 mins"), std::string::npos) << row25;

    door.send("2\r");
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), sample_doors_tmp_with(2));
    // Nothing of the caller changed: the file comes back as the BBS wrote it,
    // but for the name, which the write-back upper-cases.
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys());
}

TEST(DropFileSession, DoorSysOfThirtyLinesIsTheDropFileError)
{
    NodeDir node;
    make_door_sys_node(node, door_sys(30));
    DoorProcess door;
    ASSERT_TRUE(door.start(DoorOptions::for_node(node)));
    // The language door leaves errorlevel_critical at 0.
    EXPECT_EQ(door.wait_exit(), 0);
    EXPECT_NE(door.output().find("Critical Error [RavoDodoz]: Unable to read door information (drop) file."),
              std::string::npos)
        << door.output();
    EXPECT_EQ(node.read_file("NODE1/DOOR.SYS"), door_sys(30));
    EXPECT_EQ(node.read_file("NODE1/NWORK/DOORS.TMP"), NodeDir::sample_doors_tmp());
}

}  // namespace
