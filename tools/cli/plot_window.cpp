/*
 * Reads both ends of the window and refuses an end at or before the start, as in --from 5 --to 5.
 * An end of 0 skips that test.
 */
#include "cli/plot_window.h"

#include "util/text_format.h"

namespace tool {

bool ReadPlotWindow(const ParsedArguments& options, PlotWindow& window, std::ostream& err) {
    window.from = options.Positive("--from");
    window.to = options.Positive("--to");
    if (window.to > 0 && window.to <= window.from) {
        options.Usage(err, Printed("--to %g is not after --from %g", window.to, window.from));
        return false;
    }
    return true;
}

}  // namespace tool
