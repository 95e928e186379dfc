// The vesk command line's first argument.
#include "app/command_line.h"

#include <cstring>

namespace vesk {

// Compares the first argument exactly, case included, and looks at no later one.
VeskAsk vesk_command(int argc, char** argv)
{
    // Returning here also keeps a null pointer from strcmp.
    if (argc < 2 || !argv[1]) return VeskAsk::door;
    if (std::strcmp(argv[1], "--help") == 0) return VeskAsk::help;
    if (std::strcmp(argv[1], "--version") == 0) return VeskAsk::version;
    if (std::strcmp(argv[1], "attach") == 0) return VeskAsk::attach;
    return VeskAsk::door;
}

}  // namespace vesk
