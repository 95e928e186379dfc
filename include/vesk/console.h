// The sysop's console away from the door, for a client of a door's console
// socket such as `vesk attach`: the socket's protocol and where sockets
// lie, the presenter that draws a local screen on a terminal, and the key
// decoder that turns a terminal's bytes into BIOS key codes.
#pragma once

#include "platform/console/console_protocol.h"
#include "platform/console/console_socket.h"
#include "platform/console/keyboard.h"
#include "platform/console/presenter.h"
#include "platform/pc/video.h"
