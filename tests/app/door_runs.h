// Helpers of the language door's whole-program tests: a local session whose
// local screen the test reads, and a remote session whose caller's bytes
// arrive on the pseudo-terminal (no console then), so that the door's texts
// can be compared byte for byte.
#pragma once

#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/node_dir.h"

inline const std::vector<std::string> three_languages = {"English", "Deutsch", "Francais"};

// A DORINFO1.DEF of a caller on COM1 at 38400 BPS with ANSI, and a VESK.CFG
// that points the door at the node directory.
inline void make_remote_node(const NodeDir& node, const std::vector<std::string>& languages)
{
    node.make_local_node(languages);
    node.set_config({std::string("BBSDir ") + NodeDir::dos_node});
    node.set_node_file("DORINFO1.DEF",
                       "VESK TEST BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                       "JANE\r\nCALLER\r\nBERLIN\r\n1\r\n100\r\n45\r\n");
}

inline DoorOptions remote_options(const NodeDir& node)
{
    DoorOptions options = DoorOptions::for_node(node);
    options.screen_dump.clear();
    options.env.push_back("DOOR_LINE=stdio");
    return options;
}

// The record after a save of language n into NodeDir::sample_doors_tmp().
inline std::string sample_doors_tmp_with(int language)
{
    std::string record = NodeDir::sample_doors_tmp();
    record[10] = static_cast<char>(language & 0xFF);
    record[11] = static_cast<char>((language >> 8) & 0xFF);
    record[33] = 0x07;  // flag bits 0 to 10 kept, 11 to 79 cleared
    for (int i = 34; i < 42; ++i) record[i] = 0;
    return record;
}

inline const std::string prompt_text = "Enter language Number or Enter to exit.   ";
