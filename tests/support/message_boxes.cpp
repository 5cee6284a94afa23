// Boxes found with xdotool search by process id, and wine's debug strings decoded from
// the trace lines of MSGBOX_OnInit.
#include "tests/support/message_boxes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/process.h"

namespace test_support {
namespace {

// Generous for one xdotool call; a display that does not answer must not stall the suite.
constexpr int kXdotoolTimeoutSeconds = 10;

// What wine writes before the text of each box it shows.
constexpr char kTraceMark[] = ":trace:msgbox:MSGBOX_OnInit L\"";

ProcessResult Xdotool(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.timeoutSeconds = kXdotoolTimeoutSeconds;
    return Run({"xdotool"}, arguments, std::filesystem::current_path(), options);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 of UTF-16 code units, a surrogate pair taken as the one character it stands for.
std::string Utf8(const std::u16string& units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

// The text of a string as wine's trace writes it, from just after its opening L" on:
// \n, \r, \t, \" and \\ for those characters, \ and four hex digits for every other
// code unit outside printable ASCII.
std::string DecodeTraceString(const std::string& quoted) {
    std::u16string units;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '"') return Utf8(units);
        if (quoted[i] != '\\') {
            units += static_cast<char16_t>(quoted[i]);
            continue;
        }
        const char escaped = i + 1 < quoted.size() ? quoted[i + 1] : '\0';
        switch (escaped) {
            case 'n':
                units += u'\n';
                break;
            case 'r':
                units += u'\r';
                break;
            case 't':
                units += u'\t';
                break;
            case '"':
            case '\\':
                units += static_cast<char16_t>(escaped);
                break;
            default:
                units += static_cast<char16_t>(std::stoul(quoted.substr(i + 1, 4), nullptr, 16));
                i += 3;
        }
        ++i;
    }
    throw std::runtime_error("unterminated string in wine's message-box trace: " + quoted);
}

}  // namespace

MessageBoxDismisser::MessageBoxDismisser() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw std::runtime_error(
            "the message boxes of the Windows programs need an X display: run the suite under "
            "xvfb-run -a");
    }
}

void MessageBoxDismisser::Poll(int processId) {
    // wine marks each X window with the id of the process it runs the program in, which is
    // the process the runner started.
    const ProcessResult found =
        Xdotool({"search", "--onlyvisible", "--pid", std::to_string(processId)});
    for (const std::string& window : Lines(found.out)) {
        if (std::find(windows.begin(), windows.end(), window) != windows.end()) continue;
        std::string title = Xdotool({"getwindowname", window}).out;
        if (!title.empty() && title.back() == '\n') title.pop_back();
        Xdotool({"windowfocus", "--sync", window});
        Xdotool({"key", "Return"});
        windows.push_back(window);
        titles.push_back(title);
    }
}

std::string MessageBoxDismisser::Transcript(std::string& err) const {
    std::vector<std::string> texts;
    std::string rest;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        const std::size_t mark = line.find(kTraceMark);
        if (mark == std::string::npos) {
            rest += line;
        } else {
            texts.push_back(DecodeTraceString(line.substr(mark + sizeof kTraceMark - 1)));
        }
        start = end;
    }
    err = rest;

    std::string transcript;
    for (std::size_t i = 0; i < std::max(titles.size(), texts.size()); ++i) {
        transcript += (i < titles.size() ? titles[i] : "(no box seen on the display)") + '\n';
        transcript += (i < texts.size() ? texts[i] : "(no text in the trace)") + '\n';
    }
    return transcript;
}

}  // namespace test_support
