// Command-line parsing in the usual style: short options alone or bundled ("-lj"), their
// values glued on or next ("-d1", "-d 1"), long options spelled out whole ("--disk 1",
// "--disk=1"), options before or after the images, and "--" to end the options so that an
// image path or an extension may begin with '-'.
#include "tevigrab/options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "common/utf8.h"
#include "tevigrab/messages.h"

namespace tevigrab {

namespace {

constexpr unsigned kMaxDisk = 63;
constexpr unsigned kMaxJobs = 256;
// The most characters a TEVI-DOS extension holds.
constexpr std::size_t kExtensionCharacters = 3;

enum class Option {
    kHelp,
    kVersion,
    kList,
    kDisks,
    kDisk,
    kDirectory,
    kShiftJis,
    kExtension,
    kMatch,
    kKeepOld,
    kToStandardOutput,
    kEach,
    kCatalogue,
    kTest,
    kQuiet,
    kJobs,
    kCreate,
    kAppend,
    kDelete,
    kRename,
    kLabel,
    kIgnoreProtection,
};

// One option as the parser reads it and the help describes it. valueName names the value it
// takes in the parser's errors, or is null when it takes none; helpValue stands for it in
// the help.
struct OptionName {
    Option option;
    char shortName;  // 0: none
    std::string_view longName;
    const char* valueName;
    const char* helpValue;
    // The help's description, its lines as the help breaks them.
    std::string_view description;
};

// In the order the help lists them.
constexpr std::array<OptionName, 22> kOptions = {{
    {Option::kList, 'l', "list", nullptr, nullptr, "list the files without writing them"},
    {Option::kDisk, 'd', "disk", "a disk number", "N",
     "read disk N of the image (0 to 63) instead of disk 0"},
    {Option::kDirectory, 'C', "directory", "a directory name", "DIR",
     "write the files into DIR, made if it is missing, instead\n"
     "of the current directory"},
    {Option::kExtension, 'e', "extension", "an extension", "EXT",
     "only the files with the extension EXT"},
    {Option::kMatch, 'm', "match", "a pattern", "PATTERN",
     "only the files whose name matches PATTERN (*, ? and [...]\n"
     "as in the shell, letters without regard to case); may be\n"
     "given more than once"},
    {Option::kKeepOld, 'k', "keep-old-files", nullptr, nullptr,
     "leave every file already in the directory as it is"},
    {Option::kToStandardOutput, 'O', "to-stdout", nullptr, nullptr,
     "write the files' bytes to standard output, one after\n"
     "another, and the report to standard error"},
    {Option::kEach, 'x', "each", nullptr, nullptr,
     "extract every image given into a folder of its own, named\n"
     "after the image (with several disks, each disk into diskN\n"
     "inside it); a folder given is searched for images\n"
     "(.d88, .d77, .88d) and archives, and each keeps its place\n"
     "in the tree below it"},
    {Option::kTest, 't', "test", nullptr, nullptr,
     "check the images: read every selected volume (every disk\n"
     "with -x) as extraction would, write nothing, and print\n"
     "only what is wrong, then the summary line"},
    {Option::kQuiet, 'q', "quiet", nullptr, nullptr,
     "print only errors, warnings and, with -x, the summary\n"
     "line"},
    {Option::kJobs, 0, "jobs", "a number of jobs", "N",
     "with -x, extract N images at once (by default as many as\n"
     "the system has cores, at most 8; 1 extracts one after\n"
     "another)"},
    {Option::kShiftJis, 'j', "sjis", nullptr, nullptr,
     "read the names on the disk as Shift_JIS and write them\n"
     "as Unicode"},
    {Option::kCatalogue, 0, "json", nullptr, nullptr,
     "write a catalogue instead of the report: a JSON object\n"
     "on a line of its own for each image, disk and file, with\n"
     "its CRC-32 and SHA-1"},
    {Option::kDisks, 0, "disks", nullptr, nullptr,
     "list the disks of the image instead, one line each: its\n"
     "number for --disk, its name, its media (2D, 2DD, 2HD, 1D,\n"
     "1DD or the byte in hex), write-protected yes or no,\n"
     "TEVI-DOS volume yes or no, and its free bytes"},
    {Option::kCreate, 'c', "create", nullptr, nullptr,
     "make a new image of one 2HD disk with an empty TEVI-DOS\n"
     "volume and the files given after it"},
    {Option::kAppend, 'r', "append", nullptr, nullptr,
     "add the files given after the image after its last\n"
     "file; one of a name the disk holds replaces it in its\n"
     "place (with -k it is kept); FILE::NAME.EXT gives the\n"
     "name on the disk"},
    {Option::kDelete, 0, "delete", nullptr, nullptr,
     "delete the files so named (and those -e and -m choose)\n"
     "from the image; the files after them move down"},
    {Option::kRename, 0, "rename", nullptr, nullptr,
     "rename the file OLD on the disk to NEW:\n"
     "--rename IMAGE OLD NEW"},
    {Option::kLabel, 'V', "label", "a disk name", "NAME",
     "with --create, the disk's name (at most 16 bytes)"},
    {Option::kIgnoreProtection, 0, "ignore-protection", nullptr, nullptr,
     "change a disk the image marks write-protected"},
    {Option::kHelp, 'h', "help", nullptr, nullptr, "show this help"},
    {Option::kVersion, 0, "version", nullptr, nullptr, "show the version"},
}};

// How each change is spelled, for the errors that name it.
const char* ChangeSpelling(ImageChange change) {
    switch (change) {
        case ImageChange::kCreate:
            return "--create";
        case ImageChange::kAppend:
            return "--append";
        case ImageChange::kDelete:
            return "--delete";
        case ImageChange::kRename:
            return "--rename";
        case ImageChange::kNone:
            break;
    }
    return "";
}

const OptionName* FindShort(char name) {
    for (const OptionName& option : kOptions) {
        if (option.shortName != 0 && option.shortName == name) return &option;
    }
    return nullptr;
}

const OptionName* FindLong(std::string_view name) {
    for (const OptionName& option : kOptions) {
        if (option.longName == name) return &option;
    }
    return nullptr;
}

// The text as a whole number from low to high; nothing when it is another text.
constexpr std::optional<unsigned> NumberIn(std::string_view text, unsigned low, unsigned high) {
    if (text.empty()) return std::nullopt;
    unsigned number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(digit - '0');
        if (number > high) return std::nullopt;
    }
    if (number < low) return std::nullopt;
    return number;
}

// True when text words the numbers low to high as the errors do ("0 to 63"), so that the
// compiler holds the help's table against the limits.
constexpr bool WordsRange(std::string_view text, unsigned low, unsigned high) {
    constexpr std::string_view kTo = " to ";
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = text.find(kTo); at != std::string_view::npos;
         at = text.find(kTo, at + 1)) {
        std::size_t start = at;
        while (start > 0 && isDigit(text[start - 1])) --start;
        std::size_t end = at + kTo.size();
        while (end < text.size() && isDigit(text[end])) ++end;
        const std::size_t after = at + kTo.size();
        if (NumberIn(text.substr(start, at - start), low, low) &&
            NumberIn(text.substr(after, end - after), high, high)) {
            return true;
        }
    }
    return false;
}

// The help's description of option.
constexpr std::string_view DescriptionOf(Option option) {
    for (const OptionName& each : kOptions) {
        if (each.option == option) return each.description;
    }
    return {};
}

static_assert(WordsRange(DescriptionOf(Option::kDisk), 0, kMaxDisk),
              "the help words the disk numbers as they are");

std::string_view WithoutLeadingDot(std::string_view text) {
    return !text.empty() && text.front() == '.' ? text.substr(1) : text;
}

// The unknown letter at letter of a bundle of short options, as the user typed it: the
// whole argument when it comes first, else that letter (all of its UTF-8 bytes) and the
// bundle it stands in, such as "-f in -lfoo".
std::string UnknownLetter(std::string_view argument, std::size_t letter) {
    if (letter == 1) return std::string(argument);
    return "-" + std::string(argument.substr(letter, common::utf8::Read(argument, letter).length)) +
           " in " + std::string(argument);
}

// Reads the arguments one by one into options and the operands: the images, or the image
// and the extension.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& words) : arguments(words) {}

    ParsedOptions Parse() {
        // As GNU getopt reads a command line: options wherever they stand, and "--" making
        // every word after it an operand.
        std::vector<std::string_view> operands;
        bool optionsEnded = false;
        for (; at < arguments.size() && error.empty(); ++at) {
            const std::string_view argument = arguments[at];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                operands.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument[1] == '-') {
                ReadLong(argument);
            } else {
                ReadShorts(argument);
            }
        }
        if (!error.empty()) return {std::nullopt, error};
        if (options.help || options.version) return {options, {}};
        if (operands.empty() && arguments.empty()) return {std::nullopt, {}};
        if (operands.empty()) return {std::nullopt, messages::NoImageText(), true};
        if (options.toStandardOutput && options.catalogue) {
            return {std::nullopt, messages::BothWriteOutputText()};
        }
        if (options.test && options.toStandardOutput) {
            return {std::nullopt, messages::TestWritesNothingText()};
        }
        if (options.test && options.listDisks) {
            return {std::nullopt, messages::TestListsNoDisksText()};
        }
        if (options.change != ImageChange::kNone) return ChangeOptions(operands);
        if (options.each) {
            options.images.assign(operands.begin(), operands.end());
            return {options, {}};
        }
        options.images.emplace_back(operands[0]);
        // Later operands are ignored; a second one is the extension.
        if (operands.size() > 1) {
            const std::string operand(operands[1]);
            // Longer than an extension even without a dot, it is an image ("./b.d88").
            if (common::utf8::Count(WithoutLeadingDot(operand)) > kExtensionCharacters) {
                return {std::nullopt, messages::SecondImageText(operand)};
            }
            TakeExtension(operand);
            if (!error.empty()) return {std::nullopt, error};
        }
        return {options, {}};
    }

  private:
    // The options of a run that changes an image, whose first operand is the image.
    ParsedOptions ChangeOptions(const std::vector<std::string_view>& operands) {
        const std::string change = ChangeSpelling(options.change);
        const std::pair<bool, const char*> readingOnly[] = {
            {options.each, "-x"},
            {options.toStandardOutput, "-O"},
            {options.catalogue, "--json"},
            {options.test, "-t"},
            {options.listDisks, "--disks"},
            {options.listOnly, "-l"},
            {!options.directory.empty(), "-C"},
            {options.jobs.has_value(), "--jobs"},
        };
        for (const auto& [given, spelling] : readingOnly) {
            if (given) {
                return {std::nullopt, messages::ReadingWithChangeText(spelling, change)};
            }
        }
        options.images.emplace_back(operands[0]);
        options.changeOperands.assign(operands.begin() + 1, operands.end());
        const std::size_t more = options.changeOperands.size();
        const bool selects = options.extension || !options.patterns.empty();
        if (options.change == ImageChange::kAppend && more == 0) {
            return {std::nullopt, messages::AppendNeedsFilesText()};
        }
        if (options.change == ImageChange::kDelete && more == 0 && !selects) {
            return {std::nullopt, messages::DeleteNeedsNamesText()};
        }
        if (options.change == ImageChange::kRename && more != 2) {
            return {std::nullopt, messages::RenameNeedsNamesText()};
        }
        if (selects && options.change != ImageChange::kDelete) {
            return {std::nullopt, messages::ChoiceWithChangeText(change)};
        }
        if (!options.label.empty() && options.change != ImageChange::kCreate) {
            return {std::nullopt, messages::LabelWithChangeText(change)};
        }
        if (options.change == ImageChange::kCreate && options.disk.value_or(0) != 0) {
            return {std::nullopt, messages::CreateMakesDiskZeroText()};
        }
        return {options, {}};
    }

    // Takes the change asked for: one a run.
    void TakeChange(ImageChange change) {
        if (options.change != ImageChange::kNone && options.change != change) {
            error =
                messages::TwoChangesText(ChangeSpelling(options.change), ChangeSpelling(change));
        }
        options.change = change;
    }

    // "--name" or "--name=value".
    void ReadLong(std::string_view argument) {
        const std::size_t equals = argument.find('=');
        const std::string_view spelled = argument.substr(0, equals);
        const OptionName* option = FindLong(spelled.substr(2));
        if (option == nullptr) {
            // Whole, as typed: "--=x" names no option at all.
            error = messages::UnknownOptionText(std::string(argument));
        } else if (equals == std::string_view::npos) {
            Apply(*option, spelled, NextValue(*option));
        } else if (option->valueName == nullptr) {
            error = messages::TakesNoValueText(std::string(spelled));
        } else {
            Apply(*option, spelled, std::string(argument.substr(equals + 1)));
        }
    }

    // "-l", "-lj", "-d1", "-ld 1": letters, the last of them perhaps with its value.
    void ReadShorts(std::string_view argument) {
        for (std::size_t letter = 1; letter < argument.size(); ++letter) {
            const OptionName* option = FindShort(argument[letter]);
            if (option == nullptr) {
                error = messages::UnknownOptionText(UnknownLetter(argument, letter));
                return;
            }
            const std::string spelled = {'-', argument[letter]};
            if (option->valueName == nullptr) {
                Apply(*option, spelled, {});
                continue;
            }
            const std::string_view glued = argument.substr(letter + 1);
            Apply(*option, spelled, glued.empty() ? NextValue(*option) : std::string(glued));
            return;
        }
    }

    // The argument after the option, for an option that takes a value (empty when there is
    // none); nothing for one that takes none.
    std::optional<std::string> NextValue(const OptionName& option) {
        if (option.valueName == nullptr) return std::nullopt;
        if (at + 1 >= arguments.size()) return std::string();
        return arguments[++at];
    }

    void Apply(const OptionName& option, std::string_view spelled,
               const std::optional<std::string>& value) {
        if (option.valueName != nullptr && value->empty()) {
            error = messages::NeedsValueText(std::string(spelled), option.valueName);
            return;
        }
        switch (option.option) {
            case Option::kHelp:
                options.help = true;
                break;
            case Option::kVersion:
                options.version = true;
                break;
            case Option::kList:
                options.listOnly = true;
                break;
            case Option::kDisks:
                options.listDisks = true;
                break;
            case Option::kShiftJis:
                options.nameEncoding = tevidos::NameEncoding::kShiftJis;
                break;
            case Option::kDisk: {
                const std::optional<unsigned> disk = NumberIn(*value, 0, kMaxDisk);
                if (disk) options.disk = static_cast<int>(*disk);
                if (!disk) error = messages::OutOfRangeText("the disk number", 0, kMaxDisk, *value);
                break;
            }
            case Option::kDirectory:
                options.directory = *value;
                break;
            case Option::kExtension:
                if (value->front() != '.' && common::utf8::Count(*value) > kExtensionCharacters) {
                    error = messages::LongExtensionText(*value);
                } else {
                    TakeExtension(*value);
                }
                break;
            case Option::kMatch:
                options.patterns.push_back(*value);
                break;
            case Option::kKeepOld:
                options.keepOld = true;
                break;
            case Option::kToStandardOutput:
                options.toStandardOutput = true;
                break;
            case Option::kEach:
                options.each = true;
                break;
            case Option::kCatalogue:
                options.catalogue = true;
                break;
            case Option::kTest:
                options.test = true;
                break;
            case Option::kQuiet:
                options.quiet = true;
                break;
            case Option::kJobs:
                options.jobs = NumberIn(*value, 1, kMaxJobs);
                if (!options.jobs) {
                    error = messages::OutOfRangeText("the number of jobs", 1, kMaxJobs, *value);
                }
                break;
            case Option::kCreate:
                TakeChange(ImageChange::kCreate);
                break;
            case Option::kAppend:
                TakeChange(ImageChange::kAppend);
                break;
            case Option::kDelete:
                TakeChange(ImageChange::kDelete);
                break;
            case Option::kRename:
                TakeChange(ImageChange::kRename);
                break;
            case Option::kLabel:
                options.label = *value;
                break;
            case Option::kIgnoreProtection:
                options.ignoreProtection = true;
                break;
        }
    }

    // The extension, from -e or the operand after the image: given once, without its dot.
    void TakeExtension(const std::string& extension) {
        if (!extension.empty() && extension.front() == '.') {
            error = messages::DottedExtensionText(extension);
        } else if (options.extension) {
            error = messages::ExtensionTwiceText(*options.extension, extension);
        } else {
            options.extension = extension;
        }
    }

    const std::vector<std::string>& arguments;
    std::size_t at = 0;
    Options options;
    std::string error;
};

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    return Parser(arguments).Parse();
}

std::string OptionsHelp() {
    // The descriptions stand in a column of their own, after the option and its value.
    constexpr std::size_t kDescriptionColumn = 25;
    std::string help;
    for (const OptionName& option : kOptions) {
        std::string line = option.shortName != 0 ? std::string("  -") + option.shortName + ", "
                                                 : std::string(6, ' ');
        line += "--" + std::string(option.longName);
        if (option.helpValue != nullptr) line += std::string(" ") + option.helpValue;
        line.resize(std::max(line.size() + 2, kDescriptionColumn), ' ');
        std::string_view rest = option.description;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(end + 1)) {
            help += line + std::string(rest.substr(0, end)) + '\n';
            line.assign(kDescriptionColumn, ' ');
        }
        help += line + std::string(rest) + '\n';
    }
    return help;
}

std::vector<std::string> OptionSpellings() {
    std::vector<std::string> spellings;
    for (const OptionName& option : kOptions) {
        if (option.shortName != 0) spellings.push_back({'-', option.shortName});
        spellings.push_back("--" + std::string(option.longName));
    }
    return spellings;
}

}  // namespace tevigrab
