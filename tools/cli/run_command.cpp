// `sonaq-host run SCENARIO`: drives any sequence of host and script calls from a file and checks
// the module's calls against its `expect` lines.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/file_operands.h"
#include "fixture_files.h"
#include "formats/input_file.h"
#include "host_session.h"
#include "module/module_session.h"
#include "module/scenario.h"
#include "module/scenario_run.h"
#include "util/json_writer.h"

namespace tool {

const CommandTable& RunTable() {
    static const CommandTable table = {
        "run",
        "SCENARIO",
        "drive the host and script calls of a scenario file",
        {ModuleOption(),
         {"--json", ValueType::kFlag, nullptr, nullptr,
          "each step, its expectation and its outcome as one JSON document"}}};
    return table;
}

// Reads and parses the whole scenario before the module is loaded, so a bad scenario line ends the
// command with kExitUsage without touching the module. The steps then run in a session of their
// own, and the JSON, if asked for, is written once that session is gone.
int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    ParsedArguments options(RunTable(), arguments);
    if (options.Finished()) return options.Answer(out, err);
    // The operands are counted after expansion, so a pattern that grows to two names is refused
    // just as two names are.
    std::vector<std::string> files = ExpandWildcards(options.Operands());
    if (files.size() != 1) return options.Usage(err, "run takes one scenario file");

    InputFile file;
    if (!file.Open(files[0]))
        return ReportFailure(err, FailureKind::kSystem, files[0], file.Error());
    std::string text(static_cast<size_t>(file.Size()), '\0');
    if (!file.ReadAt(0, &text[0], text.size())) {
        // errno has to be read right after the failed read, before another call can change it.
        return ReportFailure(err, FailureKind::kSystem, files[0], std::strerror(errno));
    }
    std::istringstream in(text);
    Scenario scenario;
    std::string error;
    if (!ParseScenario(in, files[0], scenario, error)) {
        err << error << "\n";
        return kExitUsage;
    }

    // Declared outside the block below so that it outlives the session, which may hold files open
    // in it.
    fixtures::TempDir dir;
    bool passed;
    const bool json = options.Flag("--json");
    std::vector<StepOutcome> steps;
    {
        host::HostSession session;
        Failure failure;
        // A module that fails to load is reported on `err` alone, with no JSON document, even
        // under --json.
        if (!LoadModule(session, options.Text("--module"), failure)) {
            return ReportFailure(err, failure);
        }
        // Takes the step-by-step text under --json, so that `out` holds nothing but the one
        // document. What the run writes to `err` is still shown.
        std::ostringstream ignored;
        passed = RunScenario(scenario, session, dir.Path(), json ? ignored : out, err, &steps);
        // An open file must be closed before its directory can go on Windows.
        if (session.source != nullptr) session.Close();
    }
    if (json) {
        JsonWriter document;
        document.BeginObject();
        document.Key("scenario");
        document.String(files[0]);
        document.Key("passed");
        document.Bool(passed);
        document.Key("steps");
        document.BeginArray();
        // Steps stay in the order RunScenario recorded them, each with its own line, so a reader
        // can match them to the scenario file.
        for (const StepOutcome& step : steps) {
            document.BeginObject();
            document.Key("line");
            document.Integer(step.line);
            document.Key("verb");
            document.String(step.verb);
            document.Key("words");
            document.String(step.rest);
            document.Key("passed");
            document.Bool(step.passed);
            document.Key("failure");
            document.StringOrNull(step.failure);
            document.EndObject();
        }
        document.EndArray();
        document.EndObject();
        out << document.Finish();
    }
    // The status follows the outcome in both output forms: a scenario that did not pass gives
    // kExitRejected even though its JSON was written in full.
    return passed ? kExitOk : kExitRejected;
}

}  // namespace tool
