// The waits of the driver's two ways, through the hooks the runtime
// installed (serial_install_waits).
#pragma once

// One run of the session kernel.
void serial_run_kernel();
// One release of the time slice.
void serial_release_slice();
