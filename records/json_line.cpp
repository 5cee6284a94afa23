// JSON text as RFC 8259 writes it: strings with '"', '\' and the control characters
// escaped, and valid UTF-8 throughout; numbers in decimal.
#include "records/json_line.h"

#include <cstdio>

#include "common/utf8.h"

namespace records {

namespace {

// Writes one JSON object piece by piece onto the end of a string the caller owns. The constructor
// adds the opening brace, and the destructor adds the closing brace and line feed. In between,
// each member passes through Name, which places the comma and the key, and then appends its value.
// The object keeps a reference, so the string must outlive it, and nothing else should append to
// that string until the object is gone.
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

JsonLine::JsonLine(std::string& line) : text(line) { text += '{'; }

JsonLine::~JsonLine() { text += "}\n"; }

void JsonLine::Name(const char* name) {
    // Only the first member goes without a comma, so an object given no members still closes as
    // {}.
    if (!first) text += ',';
    first = false;
    text += '"';
    text += name;
    text += "\":";
}

void JsonLine::String(const char* name, std::string_view value) {
    Name(name);
    Quoted(value);
}

void JsonLine::Strings(const char* name, const std::vector<std::string>& values) {
    Name(name);
    text += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        Quoted(values[i]);
    }
    text += ']';
}

void JsonLine::Quoted(std::string_view value) {
    text += '"';
    // Runs of characters that need nothing done are copied whole.
    std::size_t run = 0;
    for (std::size_t at = 0; at < value.size();) {
        const auto c = static_cast<unsigned char>(value[at]);
        if (c >= 0x80) {
            const common::utf8::Character character = common::utf8::Read(value, at);
            if (!character.valid) {
                // The good bytes before the bad ones are flushed first, then run moves past the
                // bad ones so that no later append copies them.
                text.append(value.data() + run, at - run);
                text += kReplacement;
                run = at + character.length;
            }
            at += character.length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        text.append(value.data() + run, at - run);
        // Traced with a"b: at 1 the run "a" is copied, run and at become 2, Escape adds the
        // quote's two characters, and the append after the loop copies "b".
        run = ++at;
        Escape(c);
    }
    text.append(value.data() + run, value.size() - run);
    text += '"';
}

void JsonLine::Escape(unsigned char c) {
    switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            text += escaped;
        }
    }
}

void JsonLine::Number(const char* name, std::uint64_t value) {
    Name(name);
    text += std::to_string(value);
}

void JsonLine::Number(const char* name, std::int64_t value) {
    Name(name);
    text += std::to_string(value);
}

void JsonLine::Bool(const char* name, bool value) {
    Name(name);
    text += value ? "true" : "false";
}

void JsonLine::Null(const char* name) {
    Name(name);
    text += "null";
}

void JsonLine::Numbers(const char* name, const std::vector<std::uint8_t>& values) {
    NumberArray(name, values);
}

void JsonLine::Counts(const char* name, const std::vector<std::size_t>& values) {
    NumberArray(name, values);
}

template <typename Value>
void JsonLine::NumberArray(const char* name, const std::vector<Value>& values) {
    Name(name);
    text += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        // std::to_string takes a std::uint8_t as an int, so 65 gives "65" and not the letter A.
        text += std::to_string(values[i]);
    }
    text += ']';
}

}  // namespace records
