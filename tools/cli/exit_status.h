// The process exit status of every sonaq-host command: one table, printed by --help and in the
// reference.
#pragma once

namespace tool {

// The file plays as intended, the recording is intact, the command did what it was asked.
constexpr int kExitOk = 0;
// The file will not play as intended, the recording is damaged, a scenario's expectation did
// not hold, or fix refused a file.
constexpr int kExitRejected = 1;
// A bad command line or scenario line.
constexpr int kExitUsage = 2;
// The module cannot be loaded, an input cannot be read or is not a regular file, an input
// changed while it was read, or an output cannot be written.
constexpr int kExitSystem = 3;
// compare could not judge the pair: nothing in common, SENT or RECEIVED silent, the latency
// outside the search, a tolerance given for a figure that could not be measured.
constexpr int kExitCannotJudge = 4;

// The table as --help prints it, each line within 80 columns.
constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  plays as intended, intact, success\n"
    "  1  will not play as intended, damaged, a scenario expectation failed,\n"
    "     fix refused a file\n"
    "  2  a bad command line or scenario line\n"
    "  3  the module cannot be loaded, an input cannot be read or is not a regular\n"
    "     file, an input changed while it was read, an output cannot be written\n"
    "  4  compare could not judge: nothing in common, SENT or RECEIVED silent, the\n"
    "     latency outside the search, a tolerance for a figure not measured\n";

}  // namespace tool
