/*
 * Picks what to do from the first argument: help, versions or a command. Both the help text and
 * the dispatch walk AllCommands(), so a command listed there is shown and can be run without a
 * change here. The exit status a command returns is passed on as it is.
 */
#include <sstream>

#include "cli/commands.h"
#include "cli/tool_version.h"
#include "module_loader.h"

namespace tool {
namespace {

std::string TopLevelHelp() {
    std::ostringstream help;
    help << "Usage: sonaq-host COMMAND [OPTIONS] OPERANDS...\n\nCommands:\n";
    for (const Command& command : AllCommands()) help << CommandLine(command.table);
    help << "\n'sonaq-host COMMAND --help' shows one command's options.\n"
         << "'sonaq-host --version' shows the tool's version and the module's.\n\n"
         << kExitStatusHelp;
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
        // An empty version is shown as "(no version found)" and the status stays kExitOk. The path
        // is the default one; --module plays no part here.
        std::string moduleVersion = BinaryVersion(module);
        out << "module " << module << " "
            << (moduleVersion.empty() ? "(no version found)" : moduleVersion) << "\n";
        return kExitOk;
    }
    for (const Command& command : AllCommands()) {
        if (name == command.table.name) {
            // The command gets the arguments after its own name. The empty check at the top keeps
            // begin() + 1 in range.
            return command.run(Arguments(arguments.begin() + 1, arguments.end()), out, err);
        }
    }
    return UsageError(err, "unknown command '" + name + "'");
}

}  // namespace tool
