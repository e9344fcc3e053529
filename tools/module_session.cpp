/*
 * Loads the module named by `--module`, or the default one when that is empty, and prints any load
 * error.
 */
#include "module_session.h"

#include "module_loader.h"

namespace tool {

bool LoadModule(host::HostSession& session, const ParsedArguments& arguments, std::ostream& err) {
    std::string given = arguments.Text("--module");
    if (session.Load(given.empty() ? host::DefaultModulePath() : given)) return true;
    err << "sonaq-host: " << session.LoadError() << "\n";
    return false;
}

}  // namespace tool
