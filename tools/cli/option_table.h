// Each command's options as one table, which drives both the parser and the help, so the two
// cannot drift apart. Options are written `--name value` or `--name=value`; flags stand alone.
// A command reads its values by the names in its table: a name the table lacks, or read as
// another type than the table's, is a fault in the command and stops it, never a silent default.
#pragma once

#include <initializer_list>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_rate.h"

namespace tool {

using Arguments = std::vector<std::string>;

enum class ValueType {
    kFlag,      // takes no value
    kText,      // any text
    kWhole,     // a whole number within [low, high]
    kPositive,  // a number above 0, decimals allowed
    kChoice,    // one of the whole numbers in its row's choices
};

struct OptionRow {
    const char* name;  // "--dir"
    ValueType type;
    const char* valueName;     // "DIR" in the help; null for flags
    const char* defaultValue;  // used when the option is not given; null for none
    const char* help;          // may run over several lines, separated by '\n'
    long low = 0;              // for kWhole
    long high = 0;
    std::vector<long> choices = {};  // for kChoice
};

// Thrown when a command reads an option its table does not have, or as the wrong type.
class OptionTableFault : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

struct CommandTable {
    const char* name;      // "play"
    const char* operands;  // "FILE", "FILE...", "SCENARIO"
    const char* summary;   // one line for the list of commands, within 60 columns
    std::vector<OptionRow> options;
};

// The option every command has: the module to load.
OptionRow ModuleOption();
// The options of the commands that draw a plot: its file and its width.
OptionRow PlotOption(const char* help);
OptionRow PlotWidthOption();
// The window of the stream a plot draws: from and to a time in seconds.
OptionRow PlotFromOption();
OptionRow PlotToOption();
// The channel's sample rate, one of the rates a channel runs at; `defaultRate` null for none.
OptionRow RateOption(const char* defaultRate, const char* help);

// A command line parsed against its command's table. Values are checked against their type as
// they are parsed; the first problem is kept.
class ParsedArguments {
  public:
    ParsedArguments(const CommandTable& table, const Arguments& arguments);

    // True when the command should not run: help was asked for or the command line is bad.
    bool Finished() const { return helpAsked_ || !error_.empty(); }
    // Prints the help (status 0) or the problem (usage status) for a finished command line.
    int Answer(std::ostream& out, std::ostream& err) const;

    bool Flag(const std::string& name) const;
    // Whether the option was on the command line, not only defaulted.
    bool Given(const std::string& name) const;
    // The value given last, or the table's default ("" when there is none).
    std::string Text(const std::string& name) const;
    // A kWhole or kChoice value; 0 when neither given nor defaulted.
    long Whole(const std::string& name) const;
    double Positive(const std::string& name) const;
    // A channel rate option's value; false when neither given nor defaulted.
    bool Rate(const std::string& name, host::ChannelRate& rate) const;
    const std::vector<std::string>& Operands() const { return operands_; }
    // Prints the problem, the command's usage line and where its help is; answers the usage
    // exit status.
    int Usage(std::ostream& err, const std::string& problem) const;
    const std::string& Error() const { return error_; }

  private:
    const OptionRow* Find(const std::string& name) const;
    // The row of an option the command reads: a fault when it is missing or of another type.
    const OptionRow& Row(const std::string& name, std::initializer_list<ValueType> types) const;
    // The value given last for the option, or its default ("" when there is none).
    std::string Value(const OptionRow& option) const;
    void Take(const OptionRow& option, const std::string& value);

    const CommandTable& table_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> operands_;
    bool helpAsked_ = false;
    std::string error_;
};

// "Usage: sonaq-host play [OPTIONS] FILE" with the summary and every option.
std::string CommandHelp(const CommandTable& table);
// The option lines alone, as the top-level help lists them per command.
std::string OptionLines(const CommandTable& table);
// The command's line in the list of commands.
std::string CommandLine(const CommandTable& table);

// Prints the problem and a hint to `err`: the command's usage line and its help, or the tool's
// help when no command is known; answers the usage exit status.
int UsageError(std::ostream& err, const std::string& problem, const CommandTable* table = nullptr);
// "Usage: sonaq-host play [OPTIONS] FILE"
std::string UsageLine(const CommandTable& table);

}  // namespace tool
