// JSON text as RFC 8259 writes it: strings with '"', '\' and the control characters
// escaped, numbers in decimal.
#include "json_line.h"

#include <cstdio>

// Builds one JSON object as one line at the end of the caller's string: the constructor opens it
// and the destructor closes it, so the line is whole only once the JsonLine is gone, and the
// string must outlive it. Each value method calls Name first, which puts the comma before every
// member but the first.
JsonLine::JsonLine(std::string& line) : text(line) { text += '{'; }

JsonLine::~JsonLine() { text += "}\n"; }

void JsonLine::Name(const char* name) {
    if (!first) text += ',';
    first = false;
    text += '"';
    // Written as it is, without the escaping String gives to values.
    text += name;
    text += "\":";
}

void JsonLine::String(const char* name, std::string_view value) {
    Name(name);
    text += '"';
    for (const char c : value) {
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
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    text += escaped;
                } else {
                    text += c;
                }
        }
    }
    text += '"';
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
    Name(name);
    text += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    text += ']';
}
