// sonaq-host: a host application on the desk, to try the module, check files and replay a
// bench session without the real host.
#include <iostream>
#include <string>

#include "commands.h"
#include "options.h"

#ifndef SONAQ_VERSION
#define SONAQ_VERSION "unknown"
#endif

namespace {

const char kHelp[] = R"(Usage: sonaq-host COMMAND [OPTIONS] ...

Commands:
  play [OPTIONS] FILE     stream FILE through the module and show its timeline
  run SCENARIO            drive the host and script calls of a scenario file
  check [OPTIONS] FILE... tell whether the module will take each file
  bench [OPTIONS] FILE    stream FILE as fast as the host side allows and print
                          MB/s, ns per buffer and the slowest SubmitBuffer
  --help, --version

play options:
  --module PATH           the module to load (default: the one beside this tool)
  --dir DIR               default directory for plain file names
  --repeat                loop the file (needs --seconds)
  --seconds S             stop after S seconds of audio
  --verbose LEVEL         message threshold: 3 only errors, 4 nothing (default 0)
  --rate 44100|48000      the channel's sample rate (default 48000)
  --bandwidth N           bytes per frame of the stream (default: twice the WAV
                          file's channel count, 4 for raw files)
  --next FILE             file to follow when the first one ends
  --buffer-bytes N        bytes per stream buffer (default 1024)
  --in-flight K           buffers handed to the module at a time (default 4)
  --out FILE              write the stream as handed back (big-endian raw)
  --out-wav FILE          write the stream as a little-endian WAV file

check options: --module, --bandwidth N, --rate 44100|48000
run options:   --module
bench options: --module, --buffer-bytes N (default 1024), --in-flight K (default 4),
               --queue N: time a fill loop over N waiting buffers and a Close of N

Exit status: 0 success; 1 a file was not accepted, the module reported an
error, or a scenario expectation failed; 2 bad command line or scenario line;
3 the module could not be loaded or an output not written.
)";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return tool::UsageError("no command given");
    std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return tool::kExitOk;
    }
    if (command == "--version") {
        std::cout << "sonaq-host " << SONAQ_VERSION << "\n";
        return tool::kExitOk;
    }
    if (command == "play") return tool::PlayCommand(arguments);
    if (command == "run") return tool::RunCommand(arguments);
    if (command == "check") return tool::CheckCommand(arguments);
    if (command == "bench") return tool::BenchCommand(arguments);
    return tool::UsageError("unknown command '" + command + "'");
}
