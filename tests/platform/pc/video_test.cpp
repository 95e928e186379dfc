// The host video state: the page, the mode and the BIOS cursor.
#include "platform/pc/video.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Checks page memory, mode and cursor through the host's video calls, each test beginning with
// video_reset so that nothing left by another test counts; blank means a space with attribute 7 in
// every cell.
bool page_is_blank()
{
    for (int i = 0; i < video_page_bytes; i += 2)
        if (video_memory()[i] != ' ' || video_memory()[i + 1] != 7) return false;
    return true;
}

TEST(Video, StartsInModeThreeWithABlankPageAndVisibleCursor)
{
    video_reset();
    EXPECT_EQ(video_mode(), 3);
    EXPECT_EQ(video_active_page(), 0);
    EXPECT_TRUE(page_is_blank());
    EXPECT_EQ(bios_get_cursor_shape(), 0x0607);
    EXPECT_TRUE(video_cursor_shown());
}

TEST(Video, SettingTheModeClearsThePageUnlessBitSevenIsSet)
{
    video_reset();
    // The last cell of the page, (24 * 80 + 79) * 2 = 3998, so a clear that stops short is caught.
    video_memory()[3998] = 'X';
    video_memory()[3999] = 0x1F;
    bios_set_cursor(10, 10);
    video_set_mode(1);
    EXPECT_EQ(video_mode(), 1);
    EXPECT_TRUE(page_is_blank());
    int row = -1, column = -1;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    video_memory()[0] = 'Y';
    // Mode 3 with bit 7 set: the Y must survive here and go with the plain 3 below.
    video_set_mode(0x83);
    EXPECT_EQ(video_memory()[0], 'Y');
    video_set_mode(3);
    EXPECT_EQ(video_mode(), 3);
    EXPECT_TRUE(page_is_blank());
}

TEST(Video, CursorHiddenByShapeBitOrParking)
{
    video_reset();
    bios_set_cursor_shape(0x2607);
    EXPECT_FALSE(video_cursor_shown());
    bios_set_cursor_shape(0x0607);
    // Counted from zero, this is one past the last cell, 24, 79, in both directions.
    bios_set_cursor(25, 80);
    EXPECT_FALSE(video_cursor_shown());
    int row = 0, column = 0;
    bios_get_cursor(&row, &column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
    bios_set_cursor(24, 79);
    EXPECT_TRUE(video_cursor_shown());
    video_reset();
}

}  // namespace
