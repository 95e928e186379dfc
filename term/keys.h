// The key codes of door_get_ext_key, written for C and C++ alike: a
// character key is its byte (1 to 255; Enter 13, Escape 27, Backspace 8);
// a cursor or function key is its PC scan code times 256, as the sysop's
// keyboard gives it, whether it came from there or from the caller's
// terminal.
#pragma once

#ifdef __cplusplus
namespace vesk {
#endif

enum {
    door_no_key = -1,  // nothing came within the time
    door_key_f1 = 0x3B00,
    door_key_f2 = 0x3C00,
    door_key_f3 = 0x3D00,
    door_key_f4 = 0x3E00,
    door_key_f5 = 0x3F00,
    door_key_f6 = 0x4000,
    door_key_f7 = 0x4100,
    door_key_f8 = 0x4200,
    door_key_f9 = 0x4300,
    door_key_f10 = 0x4400,
    door_key_f11 = 0x8500,
    door_key_f12 = 0x8600,
    door_key_home = 0x4700,
    door_key_up = 0x4800,
    door_key_page_up = 0x4900,
    door_key_left = 0x4B00,
    door_key_right = 0x4D00,
    door_key_end = 0x4F00,
    door_key_down = 0x5000,
    door_key_page_down = 0x5100,
    door_key_insert = 0x5200,
    door_key_delete = 0x5300,
};

#ifdef __cplusplus
}  // namespace vesk
#endif

#ifdef __cplusplus
// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::door_no_key;
using vesk::door_key_f1;
using vesk::door_key_f2;
using vesk::door_key_f3;
using vesk::door_key_f4;
using vesk::door_key_f5;
using vesk::door_key_f6;
using vesk::door_key_f7;
using vesk::door_key_f8;
using vesk::door_key_f9;
using vesk::door_key_f10;
using vesk::door_key_f11;
using vesk::door_key_f12;
using vesk::door_key_home;
using vesk::door_key_up;
using vesk::door_key_page_up;
using vesk::door_key_left;
using vesk::door_key_right;
using vesk::door_key_end;
using vesk::door_key_down;
using vesk::door_key_page_down;
using vesk::door_key_insert;
using vesk::door_key_delete;
// End of the public names.
#endif
