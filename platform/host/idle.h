// Releasing the time slice: the door blocks in poll on the sysop's console
// and the caller's line for at most one timer tick (a door waiting for a key
// with nothing due sooner: until its next duty, at most a second), so an
// idle door uses no processor time and a key wakes it at once. Each wait also presents the
// local screen and serves a pending screen dump.
//
// What a wait learns of its sources (input, end of stream, hang-up) is kept
// for one tick, so that the readers that run after it (the kernel's look at
// the line and the keyboard) need no poll of their own.
#pragma once

namespace vesk {

// Registers a descriptor whose input ends an idle wait (the console, the line).
void idle_add_source(int fd);
void idle_remove_source(int fd);

// A device of the host that the idle wait serves (the FOSSIL driver, the
// model PC): service moves what it can without waiting and says whether
// anything moved, which ends the wait at once; write_fd names a descriptor
// it has bytes for (-1: none), whose room also ends the wait. The wait
// serves the devices from the last registered to the first, so a device
// registered after the one it feeds hands its bytes on in the same wait.
struct IdleDevice {
    bool (*service)();
    int (*write_fd)();
};
void idle_add_device(const IdleDevice* device);
void idle_remove_device(const IdleDevice* device);

// The sysop's console's part in each wait, set while a console is open
// (null: none): present draws the local screen before the wait, take_keys
// takes the keys that woke it after, and key_open says a key sequence is
// half read, so that a long sleep wakes each tick to end it.
struct IdleConsole {
    void (*present)();
    void (*take_keys)();
    bool (*key_open)();
};
void idle_set_console(const IdleConsole* console);

// One release of the time slice.
void idle_wait();
// Releasing the time slice while nothing is due for up to ms milliseconds
// (at most a second): the same wait, not cut at a tick, so an idle door
// wakes only for input, a signal, room for its bytes or its next duty. A
// console key sequence waiting for its quiet time still gets a tick.
void idle_sleep(int ms);

// The poll events of a source (POLLIN, POLLHUP, POLLRDHUP, ...): what the
// last wait or look found when that was less than a tick ago, otherwise
// what a zero-timeout poll finds now.
int idle_look(int fd);
// What the last wait found of a source, never asking again: 0 when it
// found nothing or was more than a tick ago. For a device's service, which
// runs before and after each wait and must cost nothing while nothing came.
int idle_seen(int fd);
// A reader took bytes from the source (or found it otherwise than looked):
// what was known of it no longer holds, and the next look asks again.
void idle_forget(int fd);
// A reader took from the source less than it asked for: nothing more is
// waiting there now, which holds, as a look would, for a tick.
void idle_drained(int fd);

}  // namespace vesk
