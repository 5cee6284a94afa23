// Main: tests a KZ2 archive, scrambles its trailing directory in place and reports.
#include "scrambler/modMain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/system_error.h"
#include "scrambler/directory_scrambler.h"
#include "scrambler/platform.h"

namespace {

constexpr char kTitle[] = "KZ2暗号化ツール";
constexpr char kNoFileMessage[] = "ファイルが指定されていません";
constexpr char kWrongFileMessage[] = "ファイルが違います";
constexpr char kNoTargetMessage[] = "対象ファイルがないため処理を中止しました";
constexpr char kFinishedMessage[] = "処理が終了しました";
constexpr char kErrorMessage[] = "なんかエラーがおきました・・・";

// Exit statuses.
constexpr int kFinished = 0;  // the directory was written back, changed or not
constexpr int kStopped = 1;   // any other outcome

// The archive header: signature K, Z, 2 at offset 0 and the entry count at offset 8.
constexpr std::size_t kHeaderSize = 9;
constexpr std::size_t kEntryCountOffset = 8;
constexpr std::array<std::uint8_t, 3> kSignature = {'K', 'Z', '2'};

using Header = std::array<std::uint8_t, kHeaderSize>;

int Report(const char* message, int status) {
    scrambler::platform::ShowMessage(message, kTitle);
    return status;
}

// The one way out for every failure that is not one of the archive's own tests, with the
// reason where it can be told beside the message.
int Fail(const std::string& path, const std::string& reason) {
    scrambler::platform::ExplainFailure(path, reason);
    return Report(kErrorMessage, kStopped);
}

// A failure of a call on the file, for the system's reason.
int Fail(const std::string& path, const scrambler::platform::File& file) {
    return Fail(path, common::DescribeSystemError(file.LastError()));
}

bool HasSignature(const Header& header) {
    return std::equal(kSignature.begin(), kSignature.end(), header.begin());
}

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace

int Main(const std::string& argumentText) {
    // Emptiness is tested before the quotes go, so a text of quotes alone reaches the open.
    if (argumentText.empty()) return Report(kNoFileMessage, kStopped);
    const std::string path = WithoutQuotes(argumentText);

    scrambler::platform::File file;
    switch (file.Open(path)) {
        case scrambler::platform::OpenResult::kOpened:
            break;
        case scrambler::platform::OpenResult::kMissing:
            return Report(kWrongFileMessage, kStopped);
        case scrambler::platform::OpenResult::kFailed:
            if (path.empty()) return Fail(path, "the path is empty once its quotes are removed");
            return Fail(path, file);
    }

    // Bytes past the end of a short file stay zero: it then lacks the signature or has
    // no entries.
    Header header{};
    if (!file.ReadAt(0, header.data(), header.size())) return Fail(path, file);
    if (!HasSignature(header)) return Report(kWrongFileMessage, kStopped);
    const std::uint8_t entryCount = header[kEntryCountOffset];
    const std::optional<std::int64_t> length = file.Length();
    if (!length) return Fail(path, file);
    if (entryCount == 0) return Report(kNoTargetMessage, kStopped);

    const std::size_t directorySize = std::size_t{entryCount} * scrambler::kEntrySize;
    const std::int64_t directoryOffset = *length - static_cast<std::int64_t>(directorySize);
    if (directoryOffset < 0) {
        return Fail(path, "the file is " + std::to_string(*length) +
                              " bytes, shorter than its directory of " +
                              std::to_string(directorySize) + " bytes");
    }
    std::vector<std::uint8_t> directory(directorySize);
    const std::optional<std::size_t> read =
        file.ReadAt(directoryOffset, directory.data(), directorySize);
    if (!read) return Fail(path, file);
    if (*read != directorySize) return Fail(path, "the file ended before its directory");

    scrambler::ScrambleDirectory(directory.data(), directory.size());

    if (!file.WriteAt(directoryOffset, directory.data(), directorySize)) return Fail(path, file);
    if (!file.Close()) return Fail(path, file);
    return Report(kFinishedMessage, kFinished);
}
