#include <sstream>

#include "cli/commands.h"
#include "cli/tool_version.h"
#include "module_loader.h"

namespace tool {
namespace {

std::string TopLevelHelp() {
    std::ostringstream help;
    help << "Usage: sonaq-host COMMAND [OPTIONS] ...\n\nCommands:\n";
    for (const Command& command : AllCommands()) help << CommandLine(command.table);
    help << "  --help, --version\n\n"
         << "'sonaq-host COMMAND --help' shows one command's options.\n";
    for (const Command& command : AllCommands()) {
        help << "\n" << command.table.name << " options:\n" << OptionLines(command.table);
    }
    help << "\nExit status: 0 success; 1 a file was not accepted, the module reported an\n"
            "error, or a scenario expectation failed; 2 bad command line or scenario line;\n"
            "3 the module could not be loaded or an output not written.\n";
    return help.str();
}

}  // namespace

int ToolMain(const Arguments& arguments, const std::string& version, std::ostream& out,
             std::ostream& err) {
    if (arguments.empty()) return UsageError(err, "no command given");
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h" || name == "help") {
        out << TopLevelHelp();
        return kExitOk;
    }
    if (name == "--version") {
        out << "sonaq-host " << version << "\n";
        std::string module = host::DefaultModulePath();
        std::string moduleVersion = BinaryVersion(module);
        out << "module " << module << " "
            << (moduleVersion.empty() ? "(no version found)" : moduleVersion) << "\n";
        return kExitOk;
    }
    for (const Command& command : AllCommands()) {
        if (name == command.table.name) {
            return command.run(Arguments(arguments.begin() + 1, arguments.end()), out, err);
        }
    }
    return UsageError(err, "unknown command '" + name + "'");
}

}  // namespace tool
