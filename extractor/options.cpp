// Command-line parsing in the usual style: "-d N", "-dN", "--disk N", "--disk=N", and "--"
// to end the options so that an image path may begin with '-'.
#include "options.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr int kMaxDisk = 63;

// The disk number text as a whole number from 0 to 63.
std::optional<int> DiskNumber(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    if (number > kMaxDisk) return std::nullopt;
    return number;
}

// The value of an option that takes one: glued on ("-dN", "--disk=N") or the next argument.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       std::string_view glued) {
    if (!glued.empty()) return std::string(glued);
    if (at + 1 >= arguments.size()) return std::nullopt;
    return arguments[++at];
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::size_t at = 0;
    for (; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == "--") {
            ++at;
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') break;

        // Split "--name=value" and "-xvalue" into the option and its glued value.
        const bool isLong = argument[1] == '-';
        const std::size_t equals = argument.find('=');
        const std::string_view name =
            isLong ? argument.substr(0, equals) : argument.substr(0, 2);
        const std::string_view glued =
            isLong ? (equals == std::string_view::npos ? "" : argument.substr(equals + 1))
                   : argument.substr(2);
        const bool takesValue = name == "-d" || name == "--disk" || name == "-C" || name == "--directory";
        if (!takesValue && (!glued.empty() || (isLong && equals != std::string_view::npos))) {
            return std::nullopt;
        }

        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "-l" || name == "--list") {
            options.listOnly = true;
        } else if (name == "-d" || name == "--disk") {
            const std::optional<std::string> value = OptionValue(arguments, at, glued);
            if (!value) return std::nullopt;
            options.disk = DiskNumber(*value);
            if (!options.disk) return std::nullopt;
        } else if (name == "-C" || name == "--directory") {
            const std::optional<std::string> value = OptionValue(arguments, at, glued);
            if (!value || value->empty()) return std::nullopt;
            options.directory = *value;
        } else {
            return std::nullopt;
        }
    }
    if (options.help || options.version) return options;
    if (at >= arguments.size()) return std::nullopt;
    options.imagePath = arguments[at];
    if (at + 1 < arguments.size()) options.extension = arguments[at + 1];
    return options;
}
