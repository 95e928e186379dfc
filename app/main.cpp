// The program's entry: the language door, and the two options that only
// describe it.
#include <cstdio>
#include <cstring>

#include "app/language_door.h"
#include "vesk/version.h"

namespace {

const char usage[] =
    "Usage: vesk [CONFIGURATION-FILE]\n"
    "       vesk --help | --version\n"
    "\n"
    "The VESK language door: the caller chooses the language in which the BBS\n"
    "talks to them; the number is stored in record 1 of the node's\n"
    "NWORK\\DOORS.TMP for the BBS to read after the door has ended.\n"
    "\n"
    "CONFIGURATION-FILE  default VESK.CFG in the working directory; a DOS path\n"
    "                    (C:\\DOORS\\VESK.CFG) or a host path (/srv/bbs/VESK.CFG).\n"
    "\n"
    "Settings in the environment:\n"
    "  DOOR_LINE         the caller's line: stdio (default), fd:N, telnet:N, or a\n"
    "                    device path; unset, a DOOR32.SYS drop file names it\n"
    "  DOOR_CHARSET      cp437, utf8 or auto (asks a telnet client); unset, auto\n"
    "                    on a telnet socket and cp437 on other lines\n"
    "  DOOR_CONSOLE      the sysop's screen: auto (default), none, or a terminal\n"
    "  DOOR_SCREEN_DUMP  file the local screen is written to on SIGUSR1\n"
    "  DOOR_DRIVE_C ...  host directory of a DOS drive letter (C: is / unset)\n"
    "  TASK              the node number\n"
    "  RA QUICK PCB BBS  further directories searched for the drop file\n"
    "  COMSPEC PATH      the command interpreter and the program search path\n"
    "\n"
    "Drop files read (the newest found in BBSDir, the working directory, then\n"
    "the directories of RA, QUICK, PCB, BBS): DORINFOx.DEF, DOOR.SYS, DOOR32.SYS,\n"
    "EXITINFO.BBS, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS. Written back at exit:\n"
    "DOOR.SYS, EXITINFO.BBS, CHAIN.TXT, SFDOORS.DAT.\n"
    "\n"
    "Exit statuses: 0 the choice is stored or none was made (also a missing\n"
    "DOORS.TMP or LANGUAGE.MNU); 1 the caller hung up or the door was stopped\n"
    "(SIGHUP, SIGTERM), a data file cannot be opened, DOOR_LINE cannot be used,\n"
    "or a fatal start-up error (\"Critical Error [RavoDodoz]: ...\": no drop\n"
    "file can be read, the serial port cannot be driven); 2 sysop hang-up or\n"
    "lock-out; 3 time used up; 4 inactivity; 5 the sysop returned the caller.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && argv[1]) {
        if (std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("vesk %s\n", VESK_VERSION);
            return 0;
        }
    }
    app_main(argc, argv);
}
