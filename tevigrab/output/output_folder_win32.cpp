// The output folder on Windows: names from the disk are in the system's ANSI code page, or
// UTF-8 when decoded from Shift_JIS; the folder the user named may hold any Unicode
// character. The folders inside it that the run names, reached as folder_opening_win32.h
// reaches them, stay open while it writes there, so that none is renamed, or made a
// junction, meanwhile; runs into the same folder take turns (folder_turn_win32.h).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity_win32.h"
#include "common/win32_text.h"
#include "common/write_all_win32.h"
#include "tevigrab/output/file_index_win32.h"
#include "tevigrab/output/folder_opening_win32.h"
#include "tevigrab/output/folder_turn_win32.h"
#include "tevigrab/output/output_folder.h"
#include "tevigrab/output/signals_and_waits_win32.h"
#include "tevigrab/output/taken_name.h"
#include "tevigrab/output/temporary_name.h"

using common::FileIdentity;
using common::LastSystemError;
using common::SystemError;

namespace tevigrab::output {

namespace {

using signals_and_waits::PutUnderWay;
using signals_and_waits::Step;
using signals_and_waits::Writer;

constexpr DWORD kCompareChunk = 64 * 1024;
// Temporary names tried before giving up: a name of this run's left behind takes one.
constexpr unsigned kTemporaryAttempts = 100;

// The name a file from the disk has on this system: every name passes here once. Stored
// bytes are text in the ANSI code page, decoded names UTF-8.
std::wstring SystemFileName(const std::string& name, tevidos::NameEncoding encoding) {
    return common::win32_text::Widen(tevidos::NameAsText(name, encoding));
}

// A file made for writing and recorded as unfinished; others may only delete it meanwhile,
// which is how the console handler removes it.
struct MadeFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity identity;
    SystemError error;  // why it could not be made
};

// Creates a new file at path, on the volume of serial number volume, recorded for writer.
MadeFile CreateRecorded(Writer& writer, const std::wstring& path, std::uint64_t volume) {
    const Step step(writer);
    MadeFile made;
    made.handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made.handle == INVALID_HANDLE_VALUE) {
        made.error = LastSystemError();
        return made;
    }
    made.identity = IdentityOnVolume(volume, made.handle);
    writer.Record(path, made.identity);
    return made;
}

// The last name of path.
std::wstring LastName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Notes in result that the temporary file at path, which could not be removed for error,
// stays.
void LeaveTemporary(PutResult& result, const std::wstring& path, SystemError error) {
    result.Leave(LeftFile::kTemporary, common::win32_text::Narrow(LastName(path)), error);
}

// Removes the temporary file made at path, if the path still reaches it; notes in result
// when it must stay.
void RemoveMade(const std::wstring& path, const FileIdentity& made, PutResult& result) {
    bool another = false;
    if (SystemError error = signals_and_waits::RemoveIfHolds(path, made, &another)) {
        LeaveTemporary(result, path, error);
    } else if (another && result.left == LeftFile::kNone) {
        // A race put another program's file there: not the run's to remove, but named.
        result.Leave(LeftFile::kAnothers, common::win32_text::Narrow(LastName(path)), {});
    }
}

// True when file, open for reading, holds exactly the count bytes from where it stands.
bool HoldsExactly(HANDLE file, const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> chunk(kCompareChunk);
    for (std::size_t done = 0; done < count;) {
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count - done, kCompareChunk));
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), asked, &got, nullptr) || got == 0) return false;
        if (std::memcmp(chunk.data(), bytes + done, got) != 0) return false;
        done += got;
    }
    return true;
}

// Which file path, on the volume of serial number volume, names; unknown when it names none
// or the system cannot tell.
FileIdentity IdentityAt(const std::wstring& path, std::uint64_t volume) {
    const HANDLE entry =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return {};
    const FileIdentity identity = IdentityOnVolume(volume, entry);
    CloseHandle(entry);
    return identity;
}

// True when path names a file of exactly the count bytes.
bool HoldsExactlyAt(const std::wstring& path, const std::uint8_t* bytes, std::size_t count) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    const bool same = GetFileSizeEx(file, &size) &&
                      static_cast<std::uint64_t>(size.QuadPart) == count &&
                      HoldsExactly(file, bytes, count);
    CloseHandle(file);
    return same;
}

// Puts the whole file at temporary, made as made, in path's place, where old stood (a
// regular file there, overFile, hands its ACL, owner and attributes on to the new file, as
// ReplaceFileW does); when that cannot be done, the new file is moved in as over anything
// else, with the folder's permissions.
PutResult MoveIntoPlace(const std::wstring& temporary, const std::wstring& backup,
                        const FileIdentity& made, const std::wstring& path, const FileIdentity& old,
                        bool overFile, const OutputFolder::ReadFile* rewritten = nullptr) {
    if (overFile) {
        // The old file waits under a name beside the temporary one while the new file takes
        // its place, so that no failure on the way loses it.
        PutResult result = PutResult::Written();
        if (ReplaceFileW(path.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
            // A rewrite replaces only the very bytes it read: a file another program wrote in
            // place meanwhile takes its name back, and the new file goes.
            if (rewritten != nullptr &&
                !HoldsExactlyAt(backup, rewritten->bytes, rewritten->count)) {
                result = PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
                if (!ReplaceFileW(path.c_str(), backup.c_str(), nullptr, 0, nullptr, nullptr)) {
                    LeaveTemporary(result, backup, LastSystemError());
                }
                return result;
            }
            RemoveMade(backup, old, result);
            return result;
        }
        // The new file could not take the name, which the old one has left for the backup
        // name: the new one takes it now, or else the old one takes it back. Should that
        // fail too, the old one stays under the backup name.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            if (MoveFileExW(temporary.c_str(), path.c_str(), 0)) {
                RemoveMade(backup, old, result);
                return result;
            }
            const SystemError failure = LastSystemError();
            if (!MoveFileExW(backup.c_str(), path.c_str(), 0)) {
                const SystemError backFailure = LastSystemError();
                // Another program made a file under the name meanwhile: it keeps it, and
                // the old file goes as it would have.
                if (IdentityAt(path, made.volume).known) {
                    result =
                        PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
                    RemoveMade(backup, old, result);
                    return result;
                }
                result = PutResult::Failed(PutOutcome::kCannotWrite, failure);
                LeaveTemporary(result, backup, backFailure);
                return result;
            }
        }
        // Every other failure left both files under their own names (a backup name given,
        // also ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new file is moved in as any other.
    }
    // A move cannot be taken back: the new file is checked to be the one written.
    const HANDLE named = CreateFileW(temporary.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool ours =
        named != INVALID_HANDLE_VALUE && IdentityOnVolume(made.volume, named).IsSameFile(made);
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    if (!ours) return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return PutResult::Written();
    }
    // A file the user may write but not replace was protected, like a read-only one.
    const SystemError failure = LastSystemError();
    return PutResult::Failed(
        failure.code == ERROR_ACCESS_DENIED ? PutOutcome::kCannotCreate : PutOutcome::kCannotWrite,
        failure);
}

// What the folder can tell of the entry that stands at path, name in the folder whose
// final path (and a backslash) is finalPrefix.
class StandingEntry final : public TakenNameFacts {
  public:
    StandingEntry(const std::wstring& entryPath, const std::wstring& entryName,
                  const std::wstring& folderFinalPrefix, std::uint64_t folderVolume,
                  const FileIdentity& theImage, const common::FileIdentities& runImages,
                  const std::uint8_t* newBytes, std::size_t newCount)
        : path(entryPath),
          name(entryName),
          finalPrefix(folderFinalPrefix),
          volume(folderVolume),
          image(theImage),
          images(runImages),
          bytes(newBytes),
          count(newCount) {}
    ~StandingEntry() override {
        if (entry != INVALID_HANDLE_VALUE) CloseHandle(entry);
    }
    StandingEntry(const StandingEntry&) = delete;
    StandingEntry& operator=(const StandingEntry&) = delete;

    // Opens the entry itself, a link too, never what it points to; what became of the put
    // when it cannot be told what stands there.
    std::optional<PutResult> Open() {
        constexpr DWORD kInspect = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
        // Reading is needed only for the comparison.
        entry = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, kInspect,
                            nullptr);
        readable = entry != INVALID_HANDLE_VALUE;
        if (!readable) {
            entry = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, kInspect, nullptr);
        }
        if (entry == INVALID_HANDLE_VALUE) {
            // A name that exists but leads nowhere is a link to nothing (wine opens links
            // only through), or gone since: nothing there to keep.
            const SystemError error = LastSystemError();
            if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) {
                leadsNowhere = true;
                return std::nullopt;
            }
            return PutResult::Failed(PutOutcome::kCannotCreate, error);
        }
        // Each a call of its own that asks nothing of the volume (see file_index_win32.h).
        if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) ||
            !GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard)) {
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        identity = IdentityOnVolume(volume, entry);
        return std::nullopt;
    }

    TakenBy What() override {
        if (leadsNowhere) return TakenBy::kOther;
        if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TakenBy::kFolder;
        return (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? TakenBy::kOther
                                                                          : TakenBy::kFile;
    }
    bool IsTheImage() override {
        // The index first, which costs no call; the same index on another volume is told
        // apart by the serial number.
        return identity.file == image.file && IdentityWithSerial().IsSameFile(image);
    }
    bool IsAnImageOfTheRun() override {
        // The index first, which costs no call, as for the image.
        return images.HoldsFileNumber(identity.file) && images.Holds(IdentityWithSerial());
    }
    bool HoldsTheBytes() override {
        return readable && static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) == count &&
               HoldsExactly(entry, bytes, count);
    }
    std::string LongNameIfShort() override {
        const std::wstring found = FinalName();
        if (found.empty() || IsOwnName(found)) return {};
        // Another name than the one asked for, in this very folder: a short name, if the
        // folder's entry says so (wine shows a link as the file it reaches).
        WIN32_FIND_DATAW entryData{};
        const HANDLE search = FindFirstFileW(path.c_str(), &entryData);
        if (search == INVALID_HANDLE_VALUE) return {};
        FindClose(search);
        const bool shortName = SameIgnoringCase(entryData.cAlternateFileName, name) &&
                               !SameIgnoringCase(entryData.cFileName, name);
        return shortName ? common::win32_text::Narrow(entryData.cFileName) : std::string();
    }
    bool MayWrite() override {
        // One the user made read-only is left alone.
        return (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    }
    bool ProtectionKnown() override { return true; }  // ReplaceFileW hands it on whole

    const FileIdentity& Identity() const { return identity; }

    // True when the entry is a plain file that is the very entry of the folder under the
    // name asked for, not one a link under that name reaches: only that one hands its ACL
    // and attributes on, since ReplaceFileW would move whatever a link reaches, and wine
    // shows a link as the file it reaches.
    bool HandsOn() {
        const std::wstring found = FinalName();
        return What() == TakenBy::kFile && !found.empty() && IsOwnName(found);
    }

  private:
    // The entry's own name, if it lies in the folder; empty when it lies elsewhere or the
    // system cannot tell.
    std::wstring FinalName() {
        if (!finalChecked && !finalPrefix.empty()) {
            const std::wstring resolved = FinalPath(entry);
            if (resolved.size() > finalPrefix.size() &&
                SameIgnoringCase(resolved.substr(0, finalPrefix.size()), finalPrefix) &&
                resolved.find(L'\\', finalPrefix.size()) == std::wstring::npos) {
                finalName = resolved.substr(finalPrefix.size());
            }
        }
        finalChecked = true;
        return finalName;
    }

    // The entry's identity as images are known by: the volume's serial number and the
    // file index (the image may lie on another volume; wine shows a link as the file it
    // reaches).
    FileIdentity IdentityWithSerial() const {
        BY_HANDLE_FILE_INFORMATION information{};
        return GetFileInformationByHandle(entry, &information) ? common::IdentityOf(information)
                                                               : FileIdentity{};
    }

    // True when found is the name asked for: Windows drops the dots and spaces that end a
    // name.
    bool IsOwnName(const std::wstring& found) const {
        std::wstring asked = name;
        asked.erase(asked.find_last_not_of(L". ") + 1);
        return SameIgnoringCase(found, asked);
    }

    const std::wstring& path;
    const std::wstring& name;
    const std::wstring& finalPrefix;
    std::uint64_t volume;
    const FileIdentity& image;
    const common::FileIdentities& images;
    const std::uint8_t* bytes;
    std::size_t count;
    HANDLE entry = INVALID_HANDLE_VALUE;
    bool leadsNowhere = false;
    bool readable = false;
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    FileIdentity identity;
    bool finalChecked = false;
    std::wstring finalName;
};

class Win32OutputFolder final : public OutputFolder {
  public:
    Win32OutputFolder(std::wstring folderPrefix, std::vector<HANDLE> heldOpen,
                      std::wstring finalPath, const FileIdentity& folderIdentity, std::string path)
        : OutputFolder(folderIdentity, path),
          prefix(std::move(folderPrefix)),
          folders(std::move(heldOpen)),
          folderPath(std::move(path)),
          finalPrefix(std::move(finalPath)),
          writer(folderPath),
          temporaryNames(GetCurrentProcessId()),
          turn(folderIdentity, folderPath) {
        if (!finalPrefix.empty() && finalPrefix.back() != L'\\') finalPrefix += L'\\';
    }
    ~Win32OutputFolder() override {
        turn.GiveUp();
        for (const HANDLE folder : folders) CloseHandle(folder);
    }
    Win32OutputFolder(const Win32OutputFolder&) = delete;
    Win32OutputFolder& operator=(const Win32OutputFolder&) = delete;

    PutResult Put(const std::string& name, tevidos::NameEncoding encoding,
                  const std::uint8_t* bytes, std::size_t count, WhenExisting when) override;
    void TakeTurnNow() override { turn.Take(); }
    PutResult Rewrite(const std::string& name, const ReadFile* old, const std::uint8_t* bytes,
                      std::size_t count, const ReadBackCheck& check) override;

  private:
    // What to do with the entry that already stands at path, the folder and name.
    PutResult PutOverExisting(const std::wstring& path, const std::wstring& name,
                              const std::uint8_t* bytes, std::size_t count, WhenExisting when);
    // Writes the bytes to a new file beside path and moves it into path's place, where old
    // stands; overFile tells whether that is a regular file that hands its protection on.
    PutResult Replace(const std::wstring& path, const FileIdentity& old, const std::uint8_t* bytes,
                      std::size_t count, bool overFile);
    // A new file under a name no one can foresee, beside the folder's files, and the name
    // of the backup that goes with it; without a handle, with the error, when none was made.
    struct Temporary {
        MadeFile made;
        std::wstring path;
        std::wstring backup;
    };
    Temporary CreateTemporary();

    std::wstring prefix;          // the folder and a backslash; empty for the current directory
    std::vector<HANDLE> folders;  // the base and the folders inside it, open while it is
    std::string folderPath;       // as Open was given it
    std::wstring finalPrefix;     // the folder's final path and a backslash; empty if unknown
    Writer writer;
    TemporaryNames temporaryNames;
    FolderTurn turn;  // taken by the first put or rewrite, given up as the folder closes
};

PutResult Win32OutputFolder::Put(const std::string& name, tevidos::NameEncoding encoding,
                                 const std::uint8_t* bytes, std::size_t count, WhenExisting when) {
    const PutUnderWay underWay(writer, name);
    // Before the first look: what another run changes meanwhile is seen.
    turn.Take();
    const std::wstring systemName = SystemFileName(name, encoding);
    const std::wstring path = prefix + systemName;
    // A fresh folder is the common case: one call makes the file, and nothing existed to lose.
    const MadeFile made = CreateRecorded(writer, path, Identity().volume);
    if (made.handle == INVALID_HANDLE_VALUE) {
        if (made.error.code != ERROR_FILE_EXISTS && made.error.code != ERROR_ALREADY_EXISTS) {
            return PutResult::Failed(PutOutcome::kCannotCreate, made.error);
        }
        return PutOverExisting(path, systemName, bytes, count, when);
    }
    SystemError failure = common::WriteAll(made.handle, bytes, count);
    const Step step(writer);
    if (!CloseHandle(made.handle) && !failure) failure = LastSystemError();
    PutResult result =
        failure ? PutResult::Failed(PutOutcome::kCannotWrite, failure) : PutResult::Written();
    // Another program may have put a file of its own under the name meanwhile: only the
    // file made here goes.
    if (failure) {
        if (SystemError error = signals_and_waits::RemoveIfHolds(path, made.identity)) {
            result.Leave(LeftFile::kUnfinished, name, error);
        }
    } else {
        writer.Landed();
    }
    writer.Forget();
    return result;
}

PutResult Win32OutputFolder::PutOverExisting(const std::wstring& path, const std::wstring& name,
                                             const std::uint8_t* bytes, std::size_t count,
                                             WhenExisting when) {
    bool handsOn = false;
    FileIdentity old;
    {
        // Closed before the replacement, which a handle to what it replaces may hinder.
        StandingEntry entry(path, name, finalPrefix, Identity().volume, protectedFile,
                            *imagesOfTheRun, bytes, count);
        if (std::optional<PutResult> failed = entry.Open()) return *failed;
        if (std::optional<PutResult> decided = DecideTakenName(entry, when)) return *decided;
        handsOn = entry.HandsOn();
        old = entry.Identity();
    }
    return Replace(path, old, bytes, count, handsOn);
}

Win32OutputFolder::Temporary Win32OutputFolder::CreateTemporary() {
    Temporary temporary;
    for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        temporary.path = prefix + common::win32_text::Widen(temporaryNames.Name(attempt));
        temporary.made = CreateRecorded(writer, temporary.path, Identity().volume);
        if (temporary.made.handle != INVALID_HANDLE_VALUE) {
            temporary.backup =
                prefix + common::win32_text::Widen(temporaryNames.Name(attempt, ".old"));
            break;
        }
        if (temporary.made.error.code != ERROR_FILE_EXISTS) break;
    }
    return temporary;
}

PutResult Win32OutputFolder::Replace(const std::wstring& path, const FileIdentity& old,
                                     const std::uint8_t* bytes, std::size_t count, bool overFile) {
    auto [made, temporary, backup] = CreateTemporary();
    if (made.handle == INVALID_HANDLE_VALUE) {
        return PutResult::Failed(PutOutcome::kCannotCreate, made.error);
    }
    SystemError failure = common::WriteAll(made.handle, bytes, count);
    if (!CloseHandle(made.handle) && !failure) failure = LastSystemError();
    const Step step(writer);
    PutResult result = PutResult::Failed(PutOutcome::kCannotWrite, failure);
    if (!failure) {
        // Another program may have put its file there since this one looked: it stays, and
        // the name holds the bytes if that program's held the same.
        const bool changed = old.known && !IdentityAt(path, old.volume).IsSameFile(old);
        result = !changed ? MoveIntoPlace(temporary, backup, made.identity, path, old, overFile)
                 : HoldsExactlyAt(path, bytes, count)
                     ? PutResult::WithOutcome(PutOutcome::kUnchanged)
                     : PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    if (result.outcome == PutOutcome::kWritten) writer.Landed();
    if (result.outcome != PutOutcome::kWritten) RemoveMade(temporary, made.identity, result);
    writer.Forget();
    return result;
}

// Reads the file made at path back, flushed and closed, a part at a time against the count
// bytes written and one byte past them, and asks check once it holds exactly those; what
// failed, or nothing.
std::optional<PutResult> ReadBack(const std::wstring& path, const FileIdentity& made,
                                  const std::uint8_t* bytes, std::size_t count,
                                  const OutputFolder::ReadBackCheck& check) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
    const bool same = IdentityOnVolume(made.volume, file).IsSameFile(made);
    bool holds = same;
    std::size_t done = 0;
    std::vector<std::uint8_t> chunk(kCompareChunk);
    while (holds) {
        const auto asked =
            static_cast<DWORD>(std::min<std::size_t>(count + 1 - done, kCompareChunk));
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), asked, &got, nullptr)) {
            const SystemError error = LastSystemError();
            CloseHandle(file);
            return PutResult::Failed(PutOutcome::kCannotWrite, error);
        }
        if (got == 0) break;
        holds = done + got <= count && std::memcmp(chunk.data(), bytes + done, got) == 0;
        done += got;
    }
    CloseHandle(file);
    if (!same) return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    if (!holds || done != count || !check()) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kReadBackDiffers);
    }
    return std::nullopt;
}

PutResult Win32OutputFolder::Rewrite(const std::string& name, const ReadFile* old,
                                     const std::uint8_t* bytes, std::size_t count,
                                     const ReadBackCheck& check) {
    const PutUnderWay underWay(writer, name);
    turn.Take();
    const std::wstring path = prefix + common::win32_text::Widen(name);
    if (old != nullptr && !IdentityAt(path, old->identity.volume).IsSameFile(old->identity)) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    auto [made, temporary, backup] = CreateTemporary();
    if (made.handle == INVALID_HANDLE_VALUE) {
        return PutResult::Failed(PutOutcome::kCannotCreate, made.error);
    }
    std::optional<PutResult> result;
    if (SystemError failure = common::WriteAll(made.handle, bytes, count)) {
        result = PutResult::Failed(PutOutcome::kCannotWrite, failure);
    }
    if (!result && !FlushFileBuffers(made.handle)) {
        result = PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
    }
    // Closed before it is read back: the handle lets no one else read it.
    if (!CloseHandle(made.handle) && !result) {
        result = PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
    }
    if (!result) result = ReadBack(temporary, made.identity, bytes, count, check);
    const Step step(writer);
    if (!result && old == nullptr) {
        // A free name stays free for another program's file: it is never replaced.
        result = MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)
                     ? PutResult::Written()
                 : GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS
                     ? PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kChangedMeanwhile)
                     : PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
    }
    if (!result) {
        // Another program may have written the file in place since it was read.
        const bool changed = !IdentityAt(path, old->identity.volume).IsSameFile(old->identity) ||
                             !HoldsExactlyAt(path, old->bytes, old->count);
        result =
            changed
                ? PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile)
                : MoveIntoPlace(temporary, backup, made.identity, path, old->identity, true, old);
    }
    if (result->outcome == PutOutcome::kWritten) writer.Landed();
    if (result->outcome != PutOutcome::kWritten) RemoveMade(temporary, made.identity, *result);
    writer.Forget();
    return *result;
}

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& base, const std::vector<std::string>& inside,
                                bool make) {
    OpenedFolder opened;
    ReachedFolder reached = ReachFolder(base, inside, make, opened);
    if (!reached.folders.empty()) {
        opened.folder = std::make_unique<Win32OutputFolder>(
            std::move(reached.prefix), std::move(reached.folders), std::move(reached.finalPath),
            reached.identity, opened.path);
    }
    return opened;
}

}  // namespace tevigrab::output
