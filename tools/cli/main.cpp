// sonaq-host: a host application on the desk, to try the module, check files and replay a
// bench session without the real host.
#include <iostream>

#include "cli/commands.h"
#include "cli/shown_text.h"
#include "cli/tool_version.h"

int main(int argc, char** argv) {
    tool::ShownText shownOut(std::cout);
    tool::ShownText shownErr(std::cerr);
    return tool::ToolMain(tool::Arguments(argv + 1, argv + argc), tool::ToolVersion(), std::cout,
                          std::cerr);
}
