// SIGTERM and SIGHUP. By default they run every registered restorer (each
// must be async-signal-safe), so the door's terminals are put back, then end
// the process as the signal would have. Once a session defers them, the
// first of them only asks the session to end (the kernel then ends it in
// good order, the drop file written back); a second one ends the process at
// once, as before. A handler the program already had is left in place.
#pragma once

namespace vesk {

void fatal_signal_add_restorer(void (*restore)());
// From now on the first SIGTERM or SIGHUP asks for the end of the session.
void fatal_signal_defer();
// Whether a deferred signal has asked for the end.
bool fatal_signal_pending();
// Forgets a request (for tests that go on after one).
void fatal_signal_clear();
// While a child runs, every SIGTERM or SIGHUP only asks for the end (the
// door must outlive the child it ends), which fatal_signal_pending tells.
void fatal_signal_hold(bool hold);

}  // namespace vesk
