// What the tool prints, shown safely: a control character in a file name or a chunk id would
// move the user's cursor or clear the screen (ESC), or make the report "binary" to grep (NUL).
// Each is written as \xNN instead, as the JSON already escapes them; line ends and tabs pass.
#pragma once

#include <ostream>
#include <streambuf>

namespace tool {

class ShownText : public std::streambuf {
  public:
    // Puts itself in front of `stream`'s buffer for as long as it lives.
    explicit ShownText(std::ostream& stream);
    ~ShownText() override;
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::ostream& stream_;
    std::streambuf* inner_;
};

}  // namespace tool
