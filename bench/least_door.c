/* The least program that does the language door's job, as a yardstick for
 * the door's whole session: read NWORK/LANGUAGE.MNU, write the coloured
 * menu, read a number of at most two digits from the caller's terminal, and
 * store it in record 1 of NWORK/DOORS.TMP under a region lock. No checks
 * beyond what the job needs. Run in the node directory. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(void)
{
    char out[4096];
    size_t used = 0;
    FILE* menu = fopen("NWORK/LANGUAGE.MNU", "r");
    if (!menu) return 1;
    char line[64];
    int count = 0;
    used += (size_t)snprintf(out + used, sizeof out - used, "\f\x1b[0;1;34;40m%s\r\n",
                             "----------------------------------------");
    while (count < 20 && fgets(line, sizeof line, menu)) {
        line[strcspn(line, "\r\n")] = '\0';
        used += (size_t)snprintf(out + used, sizeof out - used, "\x1b[36m%2d \x1b[34m%s\r\n",
                                 ++count, line);
    }
    fclose(menu);
    used += (size_t)snprintf(out + used, sizeof out - used,
                             "\x1b[33mEnter language Number or Enter to exit.   ");
    struct termios saved, raw;
    int terminal = tcgetattr(0, &saved) == 0;
    if (terminal) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
    }
    if (write(1, out, used) < 0) return 1;
    int number = 0, digits = 0;
    char c;
    while (read(0, &c, 1) == 1 && c != '\r') {
        if (c >= '0' && c <= '9' && digits < 2) {
            number = number * 10 + (c - '0');
            ++digits;
            if (write(1, &c, 1) < 0) return 1;
        }
    }
    if (terminal) tcsetattr(0, TCSANOW, &saved);
    if (number == 0) return 0;
    int fd = open("NWORK/DOORS.TMP", O_RDWR);
    if (fd < 0) return 1;
    struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 42};
    if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) return 1;
    unsigned char record[42];
    if (pread(fd, record, sizeof record, 0) != (ssize_t)sizeof record) return 1;
    record[10] = (unsigned char)number;
    record[11] = 0;
    if (pwrite(fd, record, sizeof record, 0) != (ssize_t)sizeof record) return 1;
    lock.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &lock);
    close(fd);
    return 0;
}
