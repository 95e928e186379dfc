// `vesk attach`: the sysop's console of a door that runs elsewhere. It
// connects to the door's console socket, draws the door's local screen on
// the terminal it runs on with the console's presenter, and sends the keys
// typed there as the sysop's keys; Ctrl-] detaches. `vesk attach --list`
// lists the nodes whose doors offer a console, with their callers.
#pragma once

namespace vesk {

// The arguments after "attach"; the exit status.
int attach_main(int argc, char** argv);

}  // namespace vesk
