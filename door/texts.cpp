// The runtime's built-in texts: what the caller is told by the kernel, the
// page and chat operations and the display-file pager, the rows of the
// status line, and the titles of local boxes. Start-up points every text
// field of the control block at these, whatever the field held.
#include "door/texts.h"

#include "door/control.h"

namespace vesk {

namespace {

// Fills the control block's texts from a table: each row pairs a field with a literal, and one
// loop in door_set_builtin_texts stores the pointers into the global door. A new text needs only a
// new row, and row order does not matter because no field appears twice.
struct BuiltinText {
    const char* DoorControl::*field;
    // Only the pointer is stored, so the text must outlive door; a string literal does.
    const char* text;
};

// Trailing blanks are part of a text: drawn at the same column, "9 mins   " (9 characters) covers
// all of an older "100 mins" (8). The space after \xb4 also ends the escape, which would take in a
// hex digit placed there.
const BuiltinText builtin_texts[] = {
    {&DoorControl::text_page_prompt,
     "Continue? [Y/n/=]"},
    {&DoorControl::text_sending_rip,
     "\xb4 Sending RIP File \xc3"},
    {&DoorControl::text_inactivity_warning,
     "\n\rWARNING: Inactivity timeout in 5 seconds, press a key now to remain online.\n\r\n\r"},
    {&DoorControl::text_inactivity_timeout,
     "\n\rMaximum user inactivity time has elapsed, please call again.\n\r\n\r"},
    {&DoorControl::text_time_warning,
     "\n\rWARNING: You only have %d minute(s) remaining for this session.\n\r\n\r"},
    {&DoorControl::text_time_expired,
     "\n\rSorry, you have used up of your time for this session.\n\r\n\r"},
    {&DoorControl::text_before_shell,
     "\n\rPlease wait a moment...\n\r"},
    {&DoorControl::text_after_shell,
     "\n\r...Thanks for waiting\n\r\n\r"},
    {&DoorControl::text_status_row1,
     "                                                                     [Node:     "},
    {&DoorControl::text_status_connection,
     "%s of %s at %u BPS"},
    {&DoorControl::text_status_row2,
     "Security:        Time:                                               [F9]=Help "},
    {&DoorControl::text_status_time,
     "%d mins   "},
    {&DoorControl::text_status_sysop_next,
     "[SN] "},
    {&DoorControl::text_status_wants_chat,
     "[Want-Chat]"},
    {&DoorControl::text_status_keyboard,
     "[Keyboard]"},
    {&DoorControl::text_status_help,
     "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            "},
    {&DoorControl::text_page_unavailable,
     "\n\rSorry, the system operator is not available at this time.\n\r"},
    {&DoorControl::text_press_enter,
     "Press [Enter] to continue"},
    {&DoorControl::text_page_reason,
     "               Why would you like to chat? (Blank line to cancel)\n\r"},
    {&DoorControl::text_paging,
     "\n\rPaging system operator for chat"},
    {&DoorControl::text_page_no_response,
     " No response.\n\r\n\r"},
    {&DoorControl::text_chat_start,
     "\n\rThe system operator has placed you in chat mode to talk with you:\n\r\n\r"},
    {&DoorControl::text_chat_end,
     "\n\rChat mode ended.\n\r\n\r"},
    {&DoorControl::text_terminating_call, "Terminating Call"},
    {&DoorControl::text_status_banner,
     "  Vesk door runtime                                                            "},
};

}  // namespace

// Kept out of the table because the loop would overwrite a door_name already set.
const char* const door_builtin_door_name = "Vesk Door Runtime";

// A text assigned before this call is lost, and a repeated call undoes later replacements.
void door_set_builtin_texts()
{
    // Member access binds tighter than .*, so entry.field is read first; the first row acts as
    // door.text_page_prompt = "Continue? [Y/n/=]".
    for (const BuiltinText& entry : builtin_texts) door.*entry.field = entry.text;
}

}  // namespace vesk
