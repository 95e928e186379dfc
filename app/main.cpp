// The program's entry: the language door, and the two options that only
// describe it.
#include <cstdio>

#include "app/attach.h"
#include "app/command_line.h"
#include "app/language_door.h"
#include "vesk/version.h"

using namespace vesk;

namespace {

// The one source of --help and of the man page's synopsis, settings, drop
// files, sysop keys and exit statuses (help2man makes vesk(1) from it; its
// other sections are in docs/vesk.h2m).
const char usage[] =
    "Usage: vesk [CONFIGURATION-FILE]\n"
    "  or:  vesk attach [NODE | SOCKET] | --list\n"
    "  or:  vesk --help | --version\n"
    "The VESK language door: the caller chooses the language in which the BBS\n"
    "talks to them; the number is stored in record 1 of the node's\n"
    "NWORK\\DOORS.TMP for the BBS to read after the door has ended.\n"
    "\n"
    "CONFIGURATION-FILE is VESK.CFG in the working directory unless named: a DOS\n"
    "path (C:\\DOORS\\VESK.CFG) or a host path (/srv/bbs/VESK.CFG).\n"
    "\n"
    "Settings in the environment:\n"
    "  DOOR_LINE         the caller's line: stdio (default), fd:N, telnet:N, or a\n"
    "                    device path; unset, a DOOR32.SYS drop file names it\n"
    "  DOOR_CHARSET      cp437, utf8 or auto (asks a telnet client); unset, auto\n"
    "                    on a telnet socket and cp437 on other lines\n"
    "  DOOR_CONSOLE      the sysop's screen: auto (default), none, or a terminal\n"
    "  DOOR_CONSOLE_SOCKET  the console socket vesk attach reaches: auto (default,\n"
    "                    vesk-nodeN.sock in $XDG_RUNTIME_DIR, /run/vesk or here),\n"
    "                    none, or a path\n"
    "  DOOR_CONSOLE_GROUP  a group whose users may attach too (socket mode 0660)\n"
    "  DOOR_SCREEN_DUMP  file the local screen is written to on SIGUSR1\n"
    "  DOOR_SYSLOG       on: the activity log's lines to the system log as well\n"
    "  DOOR_DRIVE_C ...  host directory of a DOS drive letter (C: is / unset)\n"
    "  TASK              the node number\n"
    "  RA QUICK PCB BBS  further directories searched for the drop file\n"
    "  COMSPEC PATH      the command interpreter and the program search path\n"
    "\n"
    "Attaching to a running door (vesk attach --help):\n"
    "  vesk attach NODE  this terminal becomes the sysop's console of the door on\n"
    "                    the node (or SOCKET, a path); Ctrl-] detaches\n"
    "  vesk attach --list  the running nodes and their callers\n"
    "\n"
    "Drop files:\n"
    "  read              the newest found in BBSDir, the working directory, then\n"
    "                    the directories of RA, QUICK, PCB, BBS: DORINFOx.DEF,\n"
    "                    DOOR.SYS, DOOR32.SYS, EXITINFO.BBS, CHAIN.TXT,\n"
    "                    SFDOORS.DAT, CALLINFO.BBS\n"
    "  written back      at exit: DOOR.SYS, EXITINFO.BBS, CHAIN.TXT, SFDOORS.DAT\n"
    "\n"
    "Sysop keys, on the sysop's console (also one attached with vesk attach):\n"
    "  F1                the normal status line again (after F9 or F10)\n"
    "  F9                the sysop keys on the status line\n"
    "  F10               the status line off: the sysop sees all 25 rows\n"
    "  Up, Down          one minute more or less for the caller (written back)\n"
    "  Alt-C             chat with the caller; Alt-C or Escape ends it\n"
    "  Alt-D             return the caller to the BBS (exit status 5)\n"
    "  Alt-H             hang up (exit status 2)\n"
    "  Alt-J             a shell (COMSPEC, SHELL or /bin/sh); the time stands still\n"
    "  Alt-K             the caller's keyboard off, and on again\n"
    "  Alt-L             lock the caller out: security 0, hang up (exit status 2)\n"
    "  Alt-N             the sysop next: tell the BBS the sysop wants the node\n"
    "\n"
    "Exit statuses:\n"
    "  0                 the choice is stored or none was made (also a missing\n"
    "                    DOORS.TMP or LANGUAGE.MNU)\n"
    "  1                 the caller hung up or the door was stopped (SIGHUP,\n"
    "                    SIGTERM), a data file cannot be opened, DOOR_LINE cannot\n"
    "                    be used, or a fatal start-up error (\"Critical Error\n"
    "                    [RavoDodoz]: ...\": no drop file can be read, the serial\n"
    "                    port cannot be driven)\n"
    "  2                 sysop hang-up or lock-out\n"
    "  3                 the caller's time is used up\n"
    "  4                 inactivity\n"
    "  5                 the sysop returned the caller to the BBS\n";

}  // namespace

// Lets vesk_command sort the command line and then takes one of four ways. Help, version and
// attach each return from inside the switch, so app_main is not called for them; only the door
// case goes on past it. The exit status is 0 for help and version, and whatever attach_main
// returns for attach. A new option needs a VeskAsk value, a case here and a line in the usage
// text, which is also the source of the man page.
int main(int argc, char** argv)
{
    // There is no default case, so a VeskAsk value without a case of its own would drop out of the
    // switch and start the door like VeskAsk::door.
    switch (vesk_command(argc, argv)) {
    // fputs writes the text as it stands, so a percent sign added to the usage needs no doubling.
    // It adds no line feed either; the text ends with its own.
    case VeskAsk::help: std::fputs(usage, stdout); return 0;
    // The version goes to standard output as one line, the name and then the number, which is the
    // form help2man reads for the head of the man page.
    case VeskAsk::version: std::printf("vesk %s\n", VESK_VERSION); return 0;
    // Skips the program name and the word attach, so attach_main sees only its own arguments,
    // counted from index 0. For "vesk attach 3" argc is 3, and attach_main gets a count of 1 with
    // "3" first. For "vesk attach" alone the count is 0 and argv + 2 points at the null that ends
    // argv. This needs argc to be at least 2 whenever vesk_command answers attach.
    case VeskAsk::attach: return attach_main(argc - 2, argv + 2);
    case VeskAsk::door: break;
    }
    // The door gets the whole command line, program name included, unlike attach_main. No result
    // is taken from it: should app_main return, main runs off its end, which in C++ gives exit
    // status 0. Another status therefore has to be set by ending the process from within, as
    // bbs_default_error does with host_exit(1).
    app_main(argc, argv);
}
