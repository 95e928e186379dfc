// The vesk command line: what its first argument asks for.
#pragma once

namespace vesk {

enum class VeskAsk {
    door,     // the language door, with the configuration file argv[1] names, if any
    help,     // --help
    version,  // --version
    attach,   // vesk attach, with the arguments after "attach"
};

// --help, --version or attach as the first argument; anything else (no
// argument at all) runs the door.
VeskAsk vesk_command(int argc, char** argv);

}  // namespace vesk
