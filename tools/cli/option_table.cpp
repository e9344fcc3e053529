/*
 * Turns a command's words into checked option values and operands, and writes its help, both from
 * the same CommandTable. The ParsedArguments constructor checks each value against its row and
 * keeps it as text; it stops at the first error, which Answer later prints. The typed getters
 * convert that text when asked, falling back on the row's default, and throw if the command asks
 * for a name or type its table does not have. Usage errors end in UsageError, which prints the
 * problem with the command's usage line.
 */
#include "cli/option_table.h"

#include <cstdlib>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/failure_report.h"

namespace tool {
namespace {

// Leaves 80 - 26 = 54 columns for the help text.
constexpr size_t kHelpColumn = 26;
// Counts the two leading spaces, so a command name may have at most 9 letters if a space is to
// follow it; CommandLine cuts a name longer than 10.
constexpr size_t kCommandColumn = 12;
// No help line runs past this.
constexpr size_t kHelpWidth = 80;

// A lone "-" is not an option here; it becomes an operand and is refused at the end of parsing.
bool IsOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// Whether the option's value names a file or a folder, as its help shows it.
bool TakesName(const OptionRow& option) {
    if (option.type != ValueType::kText || option.valueName == nullptr) return false;
    // A substring is enough, so "FILE.svg" counts as a file name too.
    const std::string shown = option.valueName;
    for (const char* kind : {"FILE", "DIR", "PATH"}) {
        if (shown.find(kind) != std::string::npos) return true;
    }
    return false;
}

// Why `-` names no file here, where other tools read standard input or write standard output:
// the module opens what it plays by name, and standard output carries the report.
std::string DashProblem(const std::string& where) {
    return where + "'-' names no file: sonaq-host reads no standard input and writes no " +
           "standard output; for a file called '-', write ./-";
}

// Writes `text` from the help column on, wrapped at word boundaries within kHelpWidth, its
// later lines indented to the same column; a '\n' in it is a space like any other. A `left` too
// wide for the column has the text begin on the next line.
void AppendAligned(std::string& help, const std::string& left, const std::string& text) {
    const std::string indent(kHelpColumn, ' ');
    std::string line = left;
    // A left part of 25 characters still leaves one space before the text; from 26 on it gets a
    // line of its own.
    if (line.size() + 1 > kHelpColumn) {
        help += line + "\n";
        line = indent;
    }
    line.resize(kHelpColumn, ' ');
    bool fresh = true;  // nothing of the text on this line yet
    size_t at = 0;
    // The <= gives empty text one pass and lets the last word through. The loop ends because at
    // moves to one past the size.
    while (at <= text.size()) {
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // A line of 70 characters takes a word of 9 (70 + 1 + 9 = 80), but a word of 10 moves to
        // the next line. A word wider than the whole column is written anyway, since a fresh line
        // is not wrapped again.
        if (!fresh && line.size() + 1 + word.size() > kHelpWidth) {
            help += line + "\n";
            line = indent;
            fresh = true;
        }
        // Two separators in a row give an empty word, which is skipped, so they print as one
        // space.
        if (!word.empty()) {
            if (!fresh) line += ' ';
            line += word;
            fresh = false;
        }
        at = end + 1;
    }
    help += line + "\n";
}

void AppendAligned(std::ostream& help, const std::string& left, const std::string& text) {
    std::string lines;
    AppendAligned(lines, left, text);
    help << lines;
}

// The choices joined: "44100|48000" in the help, "44100 or 48000" in a message.
std::string Joined(const OptionRow& option, const char* between) {
    std::string joined;
    for (long choice : option.choices) {
        if (!joined.empty()) joined += between;
        joined += std::to_string(choice);
    }
    return joined;
}

std::string ChoiceWords(const OptionRow& option) {
    return Joined(option, " or ");
}

}  // namespace

OptionRow ModuleOption() {
    return {"--module", ValueType::kText, "PATH", nullptr,
            "the module to load (default: the one beside this tool)"};
}

OptionRow PlotOption(const char* help) {
    return {"--plot", ValueType::kText, "FILE.svg", nullptr, help};
}

OptionRow PlotFromOption() {
    // A positive number cannot be 0, so the 0 that Positive answers for a missing option cannot be
    // confused with a typed one.
    return {"--from", ValueType::kPositive, "S", nullptr,
            "draw the stream from S seconds on (default: its start)"};
}

OptionRow PlotToOption() {
    return {"--to", ValueType::kPositive, "S", nullptr,
            "draw the stream up to S seconds (default: its end)"};
}

// The choices come from the channel's own list, so a rate that passes parsing is one ChannelRate
// knows. A null default lets a command tell that no rate was given.
OptionRow RateOption(const char* defaultRate, const char* help) {
    OptionRow row{"--rate", ValueType::kChoice, "HZ", defaultRate, help};
    row.choices.assign(std::begin(host::ChannelRate::kRatesHz),
                       std::end(host::ChannelRate::kRatesHz));
    return row;
}

OptionRow PlotWidthOption() {
    // The default is text and does not pass through Take, so it has to lie within the limits by
    // itself.
    return {"--plot-width", ValueType::kWhole, "N", "1600", "width of the plot in pixels", 200,
            20000};
}

// Reads the words from left to right until the first error. An error found after --help still
// wins, because Answer looks at the error first.
ParsedArguments::ParsedArguments(const CommandTable& table, const Arguments& arguments)
    : table_(table) {
    for (size_t i = 0; i < arguments.size() && error_.empty(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--") {
            // Every word after it is an operand, even one that starts with '-'.
            operands_.insert(operands_.end(), arguments.begin() + static_cast<long>(i) + 1,
                             arguments.end());
            break;
        }
        if (word == "--help" || word == "-h") {
            helpAsked_ = true;
            continue;
        }
        if (!IsOptionWord(word)) {
            operands_.push_back(word);
            continue;
        }
        // Splits "--rate=44100" at the first '='; without one, substr takes the whole word as the
        // name.
        size_t equals = word.find('=');
        const OptionRow* option = Find(word.substr(0, equals));
        if (option == nullptr) {
            error_ = "unknown option " + word.substr(0, equals);
        } else if (option->type == ValueType::kFlag) {
            if (equals != std::string::npos) error_ = std::string(option->name) + " takes no value";
            values_[option->name] = "1";
        } else if (equals != std::string::npos) {
            Take(*option, word.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next word is taken as the value even if it starts with '-', and the increment
            // keeps it from being read again as an option.
            Take(*option, arguments[++i]);
        } else {
            error_ = std::string(option->name) + " needs a value";
        }
    }
    // Covers operands after "--" as well, and does not replace an earlier error.
    for (const std::string& operand : operands_) {
        if (operand == "-" && error_.empty()) error_ = DashProblem("");
    }
}

// Null means no such row: the constructor reports that as the user's mistake, Row as a fault in
// the program.
const OptionRow* ParsedArguments::Find(const std::string& name) const {
    for (const OptionRow& option : table_.options) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// Checks the value for its type and stores the text unchanged, which is why the getters can
// convert without checking again. When an option is repeated, the last value stands.
void ParsedArguments::Take(const OptionRow& option, const std::string& value) {
    std::string name = option.name;
    char* end = nullptr;
    if (option.type == ValueType::kWhole) {
        long number = std::strtol(value.c_str(), &end, 10);
        // The end pointer must reach the end of the text, so "12x" is refused. A number too large
        // for long comes back as the largest long and fails the range check.
        if (value.empty() || *end != '\0' || number < option.low || number > option.high) {
            error_ = name + " takes a whole number from " + std::to_string(option.low) + " to " +
                     std::to_string(option.high) + ", not '" + value + "'";
            return;
        }
    } else if (option.type == ValueType::kChoice) {
        bool listed = false;
        // Compared as text, so "044100" does not match 44100.
        for (long choice : option.choices) listed = listed || value == std::to_string(choice);
        if (!listed) {
            error_ = name + " takes " + ChoiceWords(option) + ", not '" + value + "'";
            return;
        }
    } else if (option.type == ValueType::kPositive) {
        double number = std::strtod(value.c_str(), &end);
        // Written as !(number > 0) so that "nan", which strtod accepts, is refused too.
        if (value.empty() || *end != '\0' || !(number > 0)) {
            error_ = name + " takes a positive number, not '" + value + "'";
            return;
        }
    }
    if (value == "-" && TakesName(option)) {
        error_ = DashProblem(name + " ");
        return;
    }
    values_[name] = value;
}

// For a command line that is already settled: a usage error goes to err, otherwise the help goes
// to out.
int ParsedArguments::Answer(std::ostream& out, std::ostream& err) const {
    if (!error_.empty()) return Usage(err, error_);
    out << CommandHelp(table_);
    return kExitOk;
}

const OptionRow& ParsedArguments::Row(const std::string& name,
                                      std::initializer_list<ValueType> types) const {
    const OptionRow* option = Find(name);
    if (option == nullptr) {
        throw OptionTableFault(std::string(table_.name) + " reads " + name +
                               ", which its table does not have");
    }
    for (ValueType type : types) {
        if (option->type == type) return *option;
    }
    throw OptionTableFault(std::string(table_.name) + " reads " + name + " as another type");
}

std::string ParsedArguments::Value(const OptionRow& option) const {
    // An option given with an empty value, as in "--map=", counts as given and does not fall back
    // on the default.
    auto given = values_.find(option.name);
    if (given != values_.end()) return given->second;
    return option.defaultValue != nullptr ? option.defaultValue : "";
}

bool ParsedArguments::Flag(const std::string& name) const {
    return values_.count(Row(name, {ValueType::kFlag}).name) != 0;
}

// Tells whether the user typed the option; a default in the table does not count.
bool ParsedArguments::Given(const std::string& name) const {
    return values_.count(Row(name, {ValueType::kFlag, ValueType::kText, ValueType::kWhole,
                                    ValueType::kPositive, ValueType::kChoice})
                             .name) != 0;
}

std::string ParsedArguments::Text(const std::string& name) const {
    return Value(
        Row(name, {ValueType::kText, ValueType::kWhole, ValueType::kPositive, ValueType::kChoice}));
}

// Answers 0 when there is neither a value nor a default, so a row whose range includes 0 cannot be
// told from a missing one this way.
long ParsedArguments::Whole(const std::string& name) const {
    std::string text = Value(Row(name, {ValueType::kWhole, ValueType::kChoice}));
    return text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
}

// False leaves rate untouched when the text is empty. A default in the row counts, so true does
// not prove that the user typed it.
bool ParsedArguments::Rate(const std::string& name, host::ChannelRate& rate) const {
    std::string text = Value(Row(name, {ValueType::kChoice}));
    return !text.empty() && host::ChannelRate::FromHz(std::strtol(text.c_str(), nullptr, 10), rate);
}

double ParsedArguments::Positive(const std::string& name) const {
    std::string text = Value(Row(name, {ValueType::kPositive}));
    return text.empty() ? 0 : std::strtod(text.c_str(), nullptr);
}

std::string OptionLines(const CommandTable& table) {
    std::string lines;
    for (const OptionRow& option : table.options) {
        std::string left = std::string("  ") + option.name;
        // A choice shows its values instead of a placeholder: "  --rate 44100|48000" is 20
        // characters and fits before the help column.
        if (option.type == ValueType::kChoice) {
            left.append(" ").append(Joined(option, "|"));
        } else if (option.valueName != nullptr) {
            left.append(" ").append(option.valueName);
        }
        std::string text = option.help;
        if (option.defaultValue != nullptr) {
            text.append(" (default ").append(option.defaultValue).append(")");
        }
        AppendAligned(lines, left, text);
    }
    return lines;
}

std::string CommandLine(const CommandTable& table) {
    std::string line = std::string("  ") + table.name;
    line.resize(kCommandColumn, ' ');
    return line + table.summary + "\n";
}

std::string CommandHelp(const CommandTable& table) {
    std::ostringstream help;
    help << UsageLine(table) << "\n\n" << table.summary << "\n\nOptions:\n" << OptionLines(table);
    // The constructor handles these two itself and they have no rows in the table, so their help
    // is added by hand.
    AppendAligned(help, "  --help", "show this help");
    AppendAligned(help, "  --", "end the options: every word after it is an operand");
    return help.str();
}

int ParsedArguments::Usage(std::ostream& err, const std::string& problem) const {
    return UsageError(err, problem, &table_);
}

std::string UsageLine(const CommandTable& table) {
    return std::string("Usage: sonaq-host ") + table.name + " [OPTIONS] " + table.operands;
}

// Answers kExitUsage so that a caller can print and return in one statement. A null table means no
// command is known, and the hint then points to the general help.
int UsageError(std::ostream& err, const std::string& problem, const CommandTable* table) {
    ReportFailure(err, FailureKind::kUsage, "", problem);
    if (table == nullptr) {
        err << "Try 'sonaq-host --help'.\n";
    } else {
        err << UsageLine(*table) << "\n"
            << "Try 'sonaq-host " << table->name << " --help'.\n";
    }
    return kExitUsage;
}

}  // namespace tool
