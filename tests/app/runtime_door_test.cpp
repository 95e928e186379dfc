// What doors call, in whole-program sessions of a door of the runtime's own
// (tests/app/probe_door): a caller on the line, the bytes read as they arrive.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_test.h"

namespace {

// The probe's session: a caller on COM1 with ANSI, the line on standard
// input and output.
class ProbeDoorTest : public DoorTest {
protected:
    void SetUp() override { caller_node("PROBE.CFG"); }
    bool start(const std::string& what, const std::string& argument = "")
    {
        std::vector<std::string> args = {"PROBE.CFG", what};
        if (!argument.empty()) args.push_back(argument);
        return start_door(VESK_PROBE_DOOR, args);
    }
    // Ends the probe with the key it waits for at the end.
    void finish()
    {
        ASSERT_TRUE(door.wait_for_output("done\r\n")) << door.output();
        door.send("x");
        EXPECT_EQ(door.wait_exit(), 0) << door.output();
    }
};

// Text of 0-9 and A-Z over and over, as the probe writes it.
std::string pattern(size_t length)
{
    static constexpr char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = symbols[i % (sizeof symbols - 1)];
    return text;
}

TEST_F(ProbeDoorTest, LongPrintfLineReachesTheCallerWholeWithItsLineEnd)
{
    ASSERT_TRUE(start("printf"));
    finish();
    const std::string line = "<" + pattern(603) + ">";  // 605 characters
    EXPECT_NE(door.output().find(line + "\r\n"), std::string::npos) << door.output();
    EXPECT_NE(door.output().find("\r\n\x1b[0;37;40mnext line\r\n"), std::string::npos)
        << door.output();
}

TEST_F(ProbeDoorTest, LongDispStrReachesTheCallerWhole)
{
    ASSERT_TRUE(start("disp"));
    finish();
    const std::string text = "<" + pattern(85897) + ">";  // 85,899 bytes
    EXPECT_NE(door.output().find(text + "next\r\n"), std::string::npos)
        << door.output().size() << " bytes read";
}

TEST_F(ProbeDoorTest, KeyTimeOutOfThreeSecondsWaitsThreeSeconds)
{
    ASSERT_TRUE(start("timeout"));
    ASSERT_TRUE(door.wait_for_output("press a key\r\n")) << door.output();
    door.send("k");
    ASSERT_TRUE(door.wait_for_output("\r\n")) << door.output();
    finish();
    EXPECT_NE(door.output().find("key -1 after 3000 ms\r\n"), std::string::npos) << door.output();
}

// The caller's Up, F1 and Home, each whole and split over two reads of the
// door; a quiet time of a minute keeps a slow machine from splitting them
// into Escape and letters.
TEST_F(ProbeDoorTest, CallersCursorAndFunctionKeysWholeAndSplit)
{
    ASSERT_TRUE(start("keys", "60000"));
    ASSERT_TRUE(door.wait_for_output("keys\r\n")) << door.output();
    const struct {
        const char* first;
        const char* rest;
        const char* shown;
    } keys[] = {
        {"\x1b[A", "", "key 4800"}, {"\x1b", "[A", "key 4800"},   {"\x1b[", "A", "key 4800"},
        {"\x1bOP", "", "key 3B00"}, {"\x1bO", "P", "key 3B00"},   {"\x1b[1", "1~", "key 3B00"},
        {"\x1b[H", "", "key 4700"}, {"\x1b", "[1~", "key 4700"},  {"\x1bO", "H", "key 4700"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.first) + k.rest));
        door.forget_output();
        if (*k.rest) {
            ASSERT_TRUE(door.send_and_wait_read(k.first));
            door.send(k.rest);
        } else {
            door.send(k.first);
        }
        ASSERT_TRUE(door.wait_for_output("\r\n")) << door.output();
        EXPECT_EQ(door.output(), std::string(k.shown) + "\r\n");
    }
    door.send("q");
    ASSERT_TRUE(door.wait_for_output("key 0071\r\n")) << door.output();
    finish();
}

// 16,384 bytes (every byte value 64 times) typed in bursts of 16 to 4,096
// reach a door that reads them, all of them, through either way of driving
// the port with its default rings.
TEST_F(ProbeDoorTest, AFastStreamOfEveryByteReachesTheDoorWhole)
{
    std::string all;
    for (int i = 0; i < 64 * 256; ++i) all += char(i & 0xFF);
    uint32_t hash = 2166136261u;
    for (char c : all) hash = (hash ^ uint8_t(c)) * 16777619u;
    char expected[64];
    std::snprintf(expected, sizeof expected, "read %zu FNV %08X\r\n", all.size(), unsigned(hash));
    for (const bool uart : {false, true}) {
        SCOPED_TRACE(uart ? "UART" : "FOSSIL");
        if (uart) caller_node("PROBE.CFG", {"NoFossil"});
        DoorProcess probe;
        ASSERT_TRUE(probe.start(caller_options(VESK_PROBE_DOOR, {"PROBE.CFG", "read", std::to_string(all.size())})));
        ASSERT_TRUE(probe.wait_for_output("reading\r\n")) << probe.output();
        const size_t bursts[] = {16, 4096, 100, 1000, 3333, 64, 2048, 555};
        for (size_t at = 0, i = 0; at < all.size(); ++i) {
            const size_t n = std::min(bursts[i % std::size(bursts)], all.size() - at);
            probe.send(all.substr(at, n));
            at += n;
        }
        EXPECT_TRUE(probe.wait_for_output(expected)) << probe.output();
        probe.send("x");
        EXPECT_EQ(probe.wait_exit(), 0);
    }
}

TEST_F(ProbeDoorTest, CallersLoneEscapeIsEscapeAfterTheQuietTime)
{
    ASSERT_TRUE(start("keys"));
    ASSERT_TRUE(door.wait_for_output("keys\r\n")) << door.output();
    door.forget_output();
    door.send("\x1b");
    ASSERT_TRUE(door.wait_for_output("key 001B\r\n")) << door.output();
    door.send("q");
    finish();
}

}  // namespace
