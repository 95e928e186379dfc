// The testing kit for door authors (Vesk::testing, GoogleTest based): a
// node in a temporary directory, the door on a pseudo-terminal with a
// scripted caller, the caller's bytes and the local screen read, every
// wait with a deadline; and the fixture DoorTest that holds both.
#pragma once

#include "tests/support/door_process.h"
#include "tests/support/door_test.h"
#include "tests/support/node_dir.h"
