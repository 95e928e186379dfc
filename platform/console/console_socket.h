// The console on a Unix socket: while a door runs, sysops attach to it
// (`vesk attach`), see the local screen and type the sysop's keys, as on a
// console of the door's own. Setting DOOR_CONSOLE_SOCKET: "auto" (default)
// puts it in the runtime directory ($XDG_RUNTIME_DIR, else /run/vesk when
// it may be made, else the working directory) as vesk-nodeN.sock; "none"
// offers none; anything else is the socket's path. The socket has mode
// 0600, or 0660 with the group named by DOOR_CONSOLE_GROUP; a client is
// let in only when it runs as the door's user, as root, or in that group.
//
// Several clients may watch at once; the first holds the keyboard, and
// when it leaves the next one takes it. Nothing is done while nobody
// watches: the listening socket only joins the idle wait. A client that
// stops reading is dropped rather than waited for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// The socket's file name for a node: vesk-node3.sock.
std::string console_socket_file_name(int node);
// The runtime directories a default socket lies in, in the order tried:
// $XDG_RUNTIME_DIR when set, then /run/vesk.
std::vector<std::string> console_socket_directories();

// Opens the socket for the node as the settings say; false when it is off
// or cannot be had (a live door holds the path, a file that is not a
// socket lies there, no directory takes it). A socket left by a door that
// died is replaced. The caller's name is what the socket tells clients.
bool console_socket_open(int node, const char* caller);
// Tells the clients the door has ended, closes them and removes the socket.
void console_socket_close();
// The socket's path, "" while there is none.
const char* console_socket_path();
// The number of clients attached.
int console_socket_clients();
// The terminal the client holding the keyboard sent, for a child program
// the sysop starts; -1 when there is none.
int console_socket_terminal_fd();
// Hands that terminal to a child program (the client lets go of it first)
// and takes it back.
void console_socket_suspend();
void console_socket_resume();
// Rings the bell of every attached client (after the screen as it is now).
void console_socket_bell();

}  // namespace vesk
