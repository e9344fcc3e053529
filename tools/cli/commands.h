// The list of sonaq-host commands. Each is a function of its arguments and two output streams,
// in a file of its own (cli/NAME_command.cpp), and answers the process exit status
// (exit_status.h); its table of options drives its parser and its help. A new command is
// declared here and added to AllCommands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/option_table.h"

namespace tool {

using CommandFunction = int (*)(const Arguments& arguments, std::ostream& out, std::ostream& err);

struct Command {
    const CommandTable& table;
    CommandFunction run;
};

const CommandTable& PlayTable();
const CommandTable& RunTable();
const CommandTable& CheckTable();
const CommandTable& BenchTable();
const CommandTable& FixTable();
const CommandTable& CompareTable();
const CommandTable& ProbeTable();

int PlayCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int CheckCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int BenchCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int FixCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int CompareCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);
int ProbeCommand(const Arguments& arguments, std::ostream& out, std::ostream& err);

// Every command, in the order the help lists them.
inline const std::vector<Command>& AllCommands() {
    static const std::vector<Command> commands = {
        {PlayTable(), &PlayCommand},       {RunTable(), &RunCommand},
        {CheckTable(), &CheckCommand},     {FixTable(), &FixCommand},
        {CompareTable(), &CompareCommand}, {ProbeTable(), &ProbeCommand},
        {BenchTable(), &BenchCommand},
    };
    return commands;
}

// The whole tool: the first argument names the command. `version` is what --version prints.
int ToolMain(const Arguments& arguments, const std::string& version, std::ostream& out,
             std::ostream& err);

}  // namespace tool
