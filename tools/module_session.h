// Loading the module a command was asked for, the same way for every command.
#pragma once

#include <ostream>

#include "command_line.h"
#include "host_session.h"

namespace tool {

// Loads the module named by --module, or the one built beside this tool. On failure says why on
// `err` and answers false; the command then exits with kExitSystem.
bool LoadModule(host::HostSession& session, const ParsedArguments& arguments, std::ostream& err);

}  // namespace tool
