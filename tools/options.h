// A small command-line reader: options take their value from the next word, flags stand alone.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tool {

class Options {
  public:
    explicit Options(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    // The value after `name`, or `fallback`; the last one counts when given twice.
    std::string Value(const std::string& name, const std::string& fallback = "");
    // A value that must be a whole number within [low, high].
    long Number(const std::string& name, long fallback, long low, long high);
    double Decimal(const std::string& name, double fallback);
    bool Flag(const std::string& name);
    // What remains once every option was asked for; unknown options are an error.
    std::vector<std::string> Positional();
    const std::string& Error() const { return error_; }

  private:
    std::vector<std::string> arguments_;
    std::vector<bool> used_ = std::vector<bool>(arguments_.size(), false);
    std::string error_;
};

// Prints the problem and a hint to standard error; answers the usage exit status.
int UsageError(const std::string& problem);

}  // namespace tool
