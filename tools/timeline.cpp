#include "timeline.h"

namespace tool {
namespace {

const char* Meaning(const std::string& callback, char code) {
    if (callback == "OnSonaqState") return code == '1' ? "opened" : "closed";
    switch (code) {
        case '1':
            return "no file to stream";
        case '2':
            return "cannot open or rejected";
        case '5':
            return "end of file";
        case '6':
            return "stream event without a file";
    }
    return "";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string DescribeCall(const std::string& call) {
    if (StartsWith(call, "WriteMessage 2 ")) return "warning  " + call.substr(15);
    if (StartsWith(call, "WriteMessage 3 ")) return "error    " + call.substr(15);
    for (const char* callback : {"OnSonaqState", "OnSonaqError"}) {
        std::string prefix = std::string(callback) + " ";
        if (!StartsWith(call, prefix) || call.size() <= prefix.size()) continue;
        std::string rest = call.substr(prefix.size());
        std::string code = rest.substr(0, rest.find(' '));
        std::string name = rest.size() > code.size() ? rest.substr(code.size() + 1) : "";
        std::string kind = callback == std::string("OnSonaqState") ? "state " : "error ";
        std::string line = kind + code + "  (" + Meaning(callback, code[0]) + ")";
        if (!name.empty()) line.append(" ").append(name);
        return line;
    }
    return "";
}

}  // namespace tool
