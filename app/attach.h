// `vesk attach`: the sysop's console of a door that runs elsewhere. It
// connects to the door's console socket, draws the door's local screen on
// the terminal it runs on with the console's presenter, and sends the keys
// typed there as the sysop's keys; Ctrl-] detaches. `vesk attach --list`
// lists the nodes whose doors offer a console, with their callers.
#pragma once

namespace vesk {

// The last node a door can run on; a NODE past it names none.
constexpr int attach_last_node = 65535;

// The arguments after "attach"; the exit status: 0, 1 with one line on
// standard error, or 2 with the usage there (an argument too many, an
// option it does not know, an empty argument).
int attach_main(int argc, char** argv);

}  // namespace vesk
