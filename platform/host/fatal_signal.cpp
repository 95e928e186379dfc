// The one handler of SIGTERM and SIGHUP: it puts the door's terminals back
// and ends the process, or, while a session defers it, first only records
// that the session is to end.
#include "platform/host/fatal_signal.h"

#include <signal.h>

#include <initializer_list>

namespace vesk {

namespace {

constexpr int max_restorers = 4;
void (*restorers[max_restorers])();
volatile sig_atomic_t restorer_count = 0;
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t holding = 0;

// While the handler is being set, a signal is only noted, and raised again
// once the disposition is settled.
volatile sig_atomic_t installing = 0;
volatile sig_atomic_t noted_term = 0;
volatile sig_atomic_t noted_hup = 0;

void on_fatal_signal(int sig)
{
    if (installing) {
        (sig == SIGTERM ? noted_term : noted_hup) = 1;
        return;
    }
    if (holding || (deferring && !pending)) {
        pending = 1;
        return;
    }
    for (int i = 0; i < restorer_count; ++i) restorers[i]();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Once: a disposition found or set stays the door's for the process.
bool handlers_installed = false;

void install_handlers()
{
    if (handlers_installed) return;
    handlers_installed = true;
    for (int sig : {SIGTERM, SIGHUP}) {
        // Set in one call that also tells what it replaced; a disposition
        // the program had (a handler, or an ignore it was started with) is
        // put back. A signal between the two goes on as if it came after.
        struct sigaction action {}, old {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        installing = 1;
        if (sigaction(sig, &action, &old) == 0 && old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
        installing = 0;
        for (int noted : {SIGTERM, SIGHUP}) {
            volatile sig_atomic_t& flag = noted == SIGTERM ? noted_term : noted_hup;
            if (!flag) continue;
            flag = 0;
            raise(noted);
        }
    }
}

}  // namespace

void fatal_signal_add_restorer(void (*restore)())
{
    for (int i = 0; i < restorer_count; ++i)
        if (restorers[i] == restore) return;
    if (restorer_count == max_restorers) return;
    restorers[restorer_count] = restore;
    restorer_count = restorer_count + 1;
    install_handlers();
}

void fatal_signal_defer()
{
    deferring = 1;
    install_handlers();
}

bool fatal_signal_pending() { return pending != 0; }

void fatal_signal_clear() { pending = 0; }

void fatal_signal_hold(bool hold)
{
    if (hold) install_handlers();
    holding = hold ? 1 : 0;
}

}  // namespace vesk
