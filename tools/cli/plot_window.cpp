/*
 * Checks the plot's name first and then the window, stopping at the first fault with a usage
 * error, so one call reports at most one problem. `window` is left untouched when the name is
 * refused, but already holds the new values when the range is.
 */
#include "cli/plot_window.h"

#include <cctype>
#include <string>

#include "util/text_format.h"

namespace tool {
namespace {

constexpr char kSvg[] = ".svg";

bool EndsInSvg(const std::string& name) {
    const size_t length = sizeof kSvg - 1;
    if (name.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[name.size() - length + i]);
        // Only the name's side is lowered, so kSvg itself must stay lower case.
        if (std::tolower(c) != kSvg[i]) return false;
    }
    return true;
}

// The name with its extension, if it has one, made .svg: "x.png" becomes "x.svg".
std::string SvgName(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t separator = name.find_last_of("/\\");
    // The dot must lie past the first character of the last path component: "a.b/plot" becomes
    // "a.b/plot.svg" and ".png" becomes ".png.svg".
    const bool extension = dot != std::string::npos && dot > 0 &&
                           (separator == std::string::npos || dot > separator + 1);
    return (extension ? name.substr(0, dot) : name) + kSvg;
}

}  // namespace

bool ReadPlotWindow(const ParsedArguments& options, PlotWindow& window, std::ostream& err) {
    const std::string plot = options.Text("--plot");
    if (!plot.empty() && !EndsInSvg(plot)) {
        options.Usage(err,
                      "--plot writes an SVG picture: name it " + SvgName(plot) + ", not " + plot);
        return false;
    }
    window.from = options.Positive("--from");
    window.to = options.Positive("--to");
    // A `to` of 0 is not compared with `from`; equal ends are refused.
    if (window.to > 0 && window.to <= window.from) {
        options.Usage(err, Printed("--to %g is not after --from %g", window.to, window.from));
        return false;
    }
    return true;
}

}  // namespace tool
