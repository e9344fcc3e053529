// sonaq-host: a host application on the desk, to try the module, check files and replay a
// bench session without the real host.
#include <iostream>

#include "commands.h"

#ifndef SONAQ_VERSION
#define SONAQ_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    return tool::ToolMain(tool::Arguments(argv + 1, argv + argc), SONAQ_VERSION, std::cout,
                          std::cerr);
}
