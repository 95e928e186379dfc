// Terminal modes through the kernel's own request.
#include "platform/host/terminal_mode.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>

namespace vesk {

// The architectures whose kernel record of a mode is the C library's up to
// the control characters: flags, line discipline, then at least the
// kernel's 19 control characters (the kernel reads 36 bytes). Elsewhere the
// C library translates and its call is used.
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || \
                           defined(__arm__) || defined(__riscv))
#define VESK_KERNEL_MODE_IS_TERMIOS 1
static_assert(offsetof(termios, c_line) == 16 && offsetof(termios, c_cc) == 17 && NCCS >= 19,
              "the kernel's mode record is the C library's up to the control characters");
#endif

bool terminal_set_mode(int fd, int when, const termios& mode)
{
#ifdef VESK_KERNEL_MODE_IS_TERMIOS
    unsigned long request = 0;
    switch (when) {
    case TCSANOW: request = TCSETS; break;
    case TCSADRAIN: request = TCSETSW; break;
    case TCSAFLUSH: request = TCSETSF; break;
    default: errno = EINVAL; return false;
    }
    termios sent = mode;
    sent.c_iflag &= ~tcflag_t(020000000000);  // the C library's own mark, never the kernel's
    return ioctl(fd, request, &sent) == 0;
#else
    return tcsetattr(fd, when, &mode) == 0;
#endif
}

}  // namespace vesk
