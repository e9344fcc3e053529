// sonaq-host: a host application on the desk, to try the module, check files and replay a
// bench session without the real host.
#include <iostream>

#include "cli/commands.h"
#include "cli/shown_text.h"
#include "cli/tool_version.h"
#include "util/native_path.h"

int main(int argc, char** argv) {
    tool::PrepareConsole();
    tool::ShownText shownOut(std::cout);
    tool::ShownText shownErr(std::cerr);
    // The arguments as the user typed them, any Unicode name whole: the program's own name first.
    std::vector<std::string> arguments = tool::CommandArguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return tool::ToolMain(arguments, tool::ToolVersion(), std::cout, std::cerr);
}
