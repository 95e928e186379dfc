// The sysop's console: the terminal the presenter shows the local screen
// array on (code page 437 glyphs, the 16 PC colours, the cursor), and the
// terminal the local keys come from. Setting DOOR_CONSOLE: "auto" (default:
// standard input in a local session, none in a remote one), "none", or a
// terminal device. A console that cannot be set up means no console.
#pragma once

namespace vesk {

// Opens the console as DOOR_CONSOLE says; returns whether there is one.
bool console_open(bool local_session);
void console_close();
bool console_active();
// Descriptor the console's keys arrive on, -1 without a console.
int console_input_fd();
// Draws the cells that changed since the last call, and the cursor.
void console_present();
// Sounds the console's bell; nothing without a console.
void console_bell();
// Hands the terminal to a child program and takes it back afterwards.
void console_suspend();
void console_resume();
// The console's terminal, also while it is handed to a child; -1 without one.
int console_terminal_fd();
// Gives the terminal back before a last message goes to standard output or
// error, when the console is that terminal, so the message is not written
// into the door's screen (or an alternate screen) and lost at exit.
void console_before_message();

}  // namespace vesk
