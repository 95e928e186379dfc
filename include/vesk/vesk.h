// Everything of the door runtime a door includes, in one header.
#pragma once

#include "vesk/display.h"
#include "vesk/door.h"
#include "vesk/host.h"
#include "vesk/input.h"
#include "vesk/output.h"
#include "vesk/session.h"
#include "vesk/version.h"
