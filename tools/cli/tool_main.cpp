/*
 * Turns the first argument into an action: the top-level help, one command's help, the version
 * lines, or a command run with the arguments after its name. The help listing, the dispatch and
 * the suggestions all walk AllCommands(), so a command added there shows up in each. A command's
 * return value is passed back unchanged as the exit status.
 */
#include <sstream>

#include "cli/commands.h"
#include "cli/tool_version.h"
#include "module_loader.h"
#include "util/nearest_words.h"

namespace tool {
namespace {

std::string TopLevelHelp() {
    std::ostringstream help;
    help << "Usage: sonaq-host COMMAND [OPTIONS] OPERANDS...\n\nCommands:\n";
    for (const Command& command : AllCommands()) help << CommandLine(command.table);
    help << "\n'sonaq-host help COMMAND' (or 'COMMAND --help') shows one command's options.\n"
         << "'sonaq-host --version' shows the tool's version and the module's.\n\n"
         << kExitStatusHelp;
    return help.str();
}

// "unknown command 'plya'; did you mean 'play'?", the likeliest names of a slip offered.
std::string UnknownCommand(const std::string& name) {
    std::vector<std::string> known;
    for (const Command& command : AllCommands()) known.push_back(command.table.name);
    // ToolMain handles these two itself, so they are not taken from the command table and must be
    // added to be suggested.
    known.insert(known.end(), {"--help", "--version"});
    const std::vector<std::string> nearest = NearestWords(name, known);
    std::string problem = "unknown command '" + name + "'";
    for (size_t i = 0; i < nearest.size(); ++i) {
        // Three names read "; did you mean 'a', 'b' or 'c'", the question mark following at the
        // return.
        problem += i == 0 ? "; did you mean '" : i + 1 < nearest.size() ? ", '" : " or '";
        problem += nearest[i] + "'";
    }
    return nearest.empty() ? problem : problem + "?";
}

}  // namespace

int ToolMain(const Arguments& arguments, const std::string& version, std::ostream& out,
             std::ostream& err) {
    if (arguments.empty()) return UsageError(err, "no command given");
    const std::string& name = arguments.front();
    // A bare "help" has to be caught here, as the branch below reads arguments[1].
    if (name == "--help" || name == "-h" || (name == "help" && arguments.size() == 1)) {
        out << TopLevelHelp();
        return kExitOk;
    }
    if (name == "help") {
        // As `git help NAME` does: the command's own help.
        if (arguments.size() > 2) return UsageError(err, "help takes one command");
        for (const Command& command : AllCommands()) {
            if (arguments[1] == command.table.name) return command.run({"--help"}, out, err);
        }
        return UsageError(err, "unknown command '" + arguments[1] + "'");
    }
    if (name == "--version") {
        out << "sonaq-host " << version << "\n";
        std::string module = host::DefaultModulePath();
        // An empty version is reported in words and still exits with kExitOk.
        std::string moduleVersion = BinaryVersion(module);
        out << "module " << module << " "
            << (moduleVersion.empty() ? "(no version found)" : moduleVersion) << "\n";
        return kExitOk;
    }
    for (const Command& command : AllCommands()) {
        if (name == command.table.name) {
            // The command's own name is dropped; with nothing after it the command gets an empty
            // list.
            return command.run(Arguments(arguments.begin() + 1, arguments.end()), out, err);
        }
    }
    return UsageError(err, UnknownCommand(name));
}

}  // namespace tool
