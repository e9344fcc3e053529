// Text made safe for an SVG file: markup characters escaped, bytes that are not UTF-8 replaced.
#pragma once

#include <string>

namespace tool {

// Markup characters escaped, control characters and bytes that are not UTF-8 replaced by '?'.
std::string XmlText(const std::string& text);

}  // namespace tool
