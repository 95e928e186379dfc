// The status line on rows 24 and 25 of the local screen: pages 0 to 8, the
// built-in layout (main page 0, help page 7; page 8 is off).
#pragma once

#include <cstdint>

namespace vesk {

// Pages 0 to 7 are drawn by the layout procedure; the off page blanks the
// two rows and gives the output the whole screen. paging_status_page holds
// status_page_unchanged when paging is to leave the page as it is.
constexpr uint8_t status_page_main = 0;
constexpr uint8_t status_page_help = 7;
constexpr uint8_t status_page_off = 8;
constexpr uint8_t status_page_unchanged = 0xFF;

// Messages to a layout procedure (DoorLayoutProc). A page number 0 to 7 draws
// that page; status_message_update plus the page redraws its changing
// fields; set_up assigns the sysop keys (start-up sends it once); hotkey
// follows a sysop hotkey (the built-in layout ignores it).
enum : uint8_t {
    status_message_update = 10,
    status_message_set_up = 20,
    status_message_hotkey = 21,
};

// Shows status page 0 to 7 on rows 24 and 25, or page 8 for none (the
// output then has the whole screen).
extern "C" void door_set_statusline(int8_t page);
// The built-in layout procedure.
void door_status_builtin_layout(uint8_t message);
// The page now shown, 0 to 8; 8 until start-up selects a page.
extern uint8_t status_page;

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_set_statusline;
using vesk::door_status_builtin_layout;
// End of the public names.
