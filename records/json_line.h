// One JSON object on a line of its own, written member by member straight into the text it
// belongs to, so that a catalogue of thousands of files makes no object per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records {

class JsonLine {
  public:
    // Begins an object at the end of text; the line ends when the object goes.
    explicit JsonLine(std::string& text);
    ~JsonLine();
    JsonLine(const JsonLine&) = delete;
    JsonLine& operator=(const JsonLine&) = delete;

    // Members, in the order they are given. Names are the program's own, never escaped.
    // In a string each byte that is part of no UTF-8 character becomes U+FFFD, so that
    // every line is valid JSON text whatever bytes a name or a path holds.
    void String(const char* name, std::string_view value);
    void Strings(const char* name, const std::vector<std::string>& values);
    void Number(const char* name, std::uint64_t value);
    void Number(const char* name, std::int64_t value);
    void Bool(const char* name, bool value);
    void Null(const char* name);
    void Numbers(const char* name, const std::vector<std::uint8_t>& values);
    void Counts(const char* name, const std::vector<std::size_t>& values);

  private:
    template <typename Value>
    void NumberArray(const char* name, const std::vector<Value>& values);
    void Name(const char* name);
    // Appends value as a JSON string.
    void Quoted(std::string_view value);
    // Appends c, a character that a JSON string holds only escaped.
    void Escape(unsigned char c);

    std::string& text;
    bool first = true;
};

}  // namespace records
