// JSON written as it is walked, into one growing text: objects, arrays, keys and values in order,
// indented by two spaces a level. The tool's reports are only ever written, never edited, so
// nothing is built first. Debian's JSON library (nlohmann) is passed over for writing: its
// document costs an allocation per key and per value, which was most of the time `check` spends
// on a short file. The tests and the fuzzer still read what this writes with that library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

class JsonWriter {
  public:
    JsonWriter();

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The key of the next value in the object being written: a word of letters, digits and
    // underscores, written as it stands.
    void Key(const char* key);

    // Any bytes: what is not UTF-8 is written as U+FFFD, so a name or chunk id from a file never
    // makes the document invalid.
    void String(const std::string& text);
    void Text(const char* text) { String(text); }
    // The shortest form that reads back as the same double; null for NaN and infinities.
    void Number(double value);
    void Integer(int64_t value);
    void Unsigned(uint64_t value);
    void Bool(bool value);
    void Null();
    // The text, or null where it is empty: a line or a reason that does not apply.
    void StringOrNull(const std::string& text);

    // The document, with a newline at the end.
    std::string Finish();

  private:
    void Open(char bracket);
    void Close(char bracket);
    // Before a value: the comma and line break after the previous one, unless a key came first.
    void BeforeValue();
    void NewLine();
    void Quoted(const std::string& text);

    std::string out_;
    // Per open object or array: whether it holds anything yet.
    std::vector<bool> filled_;
    bool afterKey_ = false;
};

}  // namespace tool
