// A library preloaded into TEVIGRAB (LD_PRELOAD) that plays another process, or a fault, at
// the worst moment: just before one chosen call that names a file. TEVI_RACE holds
// "CALL NAME ACTION": before the first call CALL whose file matches the pattern NAME (as the
// shell matches, so ".TEVIGRAB-*" matches every temporary name), ACTION is done in the
// call's folder. CALL is one of open (its path), openat, renameat2 (its new path), linkat (its new
// path), unlinkat, fstatat, write, fstat or fsync (of the file that openat made under NAME); pread
// (of the file open or openat opened under NAME), pread:N for its Nth pread; or after-renameat2 or
// after-fstatat, for the moment just after such a call on NAME has been made; or, for the Windows
// build under wine, lstat, after-lstat or stat, wine's own calls (see below). ACTION is one or
// more of these, joined by '+':
//   move-temporary  the program's temporary file is renamed to "moved_away", and a file of
//                   the racer's, holding kRacersBytes, is put under its name;
//   replace-name    a file of the racer's is renamed over the name;
//   overwrite-name  the file at the name is written in place: kRacersBytes at its start;
//   swap-for-link   what stands at the name is renamed to "moved_away", and a symbolic link
//                   to "../secret" put under its name;
//   swap-for-fifo   what stands at the name is renamed to "moved_away", and a pipe (FIFO)
//                   that no one writes put under its name;
//   again-after     with renameat2, the actions before it are done once more just after
//                   the call has been made (so replace-name+again-after swaps the name's
//                   file twice around the program's own swap);
//   take-temporary-names
//                   the names the program's last temporary name foretells (the same
//                   characters, every attempt up to 99) are taken with files of the
//                   racer's, as anyone who may write the folder and saw that name could;
//   interrupt       SIGINT is sent to the program, and the call waits a second for it to
//                   end;
//   signal-N        signal N is sent to the program, as another process sends it, and the
//                   call is made at once, whether or not any thread of the program has
//                   taken it yet;
//   stop            the program stops itself (SIGSTOP) until it is told to go on;
//   crash           the program crashes at that very moment (an illegal instruction: the
//                   system raises SIGILL);
//   fail            the call fails with EIO without being made;
//   fail-fstat      the next fstat of the file the call is about (of write: the file openat
//                   made) fails with EIO.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kRacersBytes[] = "the racer's file\n";

bool raced = false;
// What openat made under the name, for a race at its write or fstat; or what open or openat
// opened under it, for one at its pread.
int watchedFile = -1;
int preadsLeft = 0;             // of the watched file, before the one raced at
bool againAfter = false;        // the actions of the race are to be done after the call too
bool failWatchedFstat = false;  // the next fstat of the watched file is to fail

// Makes a file of the racer's under name in folder.
void PutRacersFile(int folder, const char* name) {
    const int file = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0 || write(file, kRacersBytes, sizeof kRacersBytes - 1) < 0) _exit(120);
    close(file);
}

// The name of the program's temporary file in folder, found as another user of the
// folder finds it: by reading the folder.
bool FindTemporary(int folder, char (&name)[256]) {
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listed < 0 ? nullptr : fdopendir(listed);
    if (entries == nullptr) _exit(126);
    bool found = false;
    while (const dirent* entry = readdir(entries)) {
        if (fnmatch(".TEVIGRAB-*.tmp", entry->d_name, 0) == 0) {
            const size_t length = strnlen(entry->d_name, sizeof name - 1);
            memcpy(name, entry->d_name, length);
            name[length] = '\0';
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

char seenTemporary[256];  // the last temporary name the program opened

void TakeTemporaryNames(int folder) {
    char stem[256];
    strncpy(stem, seenTemporary, sizeof stem);
    char* const attempt = strrchr(stem, '-');
    if (attempt == nullptr) _exit(127);  // none seen: the race cannot be played
    *attempt = '\0';
    for (int i = 0; i < 100; ++i) {
        char name[300];
        snprintf(name, sizeof name, "%s-%d.tmp", stem, i);
        struct stat status;
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) PutRacersFile(folder, name);
    }
}

void MoveTemporary(int folder) {
    char name[256];
    if (!FindTemporary(folder, name)) _exit(122);  // none to move: the race cannot be played
    if (renameat(folder, name, folder, "moved_away") != 0) _exit(121);
    PutRacersFile(folder, name);
}

// Sends SIGINT, as a user's Ctrl+C does, and gives the program the time it takes to end
// at its next step: a second at most, since it may end only when this call is over.
void Interrupt() {
    kill(getpid(), SIGINT);
    for (int tick = 0; tick < 100; ++tick) usleep(10000);
}

void ReplaceName(int folder, const char* name) {
    PutRacersFile(folder, "racer.new");
    if (renameat(folder, "racer.new", folder, name) != 0) _exit(123);
}

void OverwriteName(int folder, const char* name) {
    const int file = openat(folder, name, O_WRONLY | O_CLOEXEC);
    if (file < 0 || pwrite(file, kRacersBytes, sizeof kRacersBytes - 1, 0) < 0) _exit(118);
    close(file);
}

// Puts something of the racer's where name was, which it moves away first: a link to
// ../secret, or a pipe.
void Swap(int folder, const char* name, bool link) {
    if (renameat(folder, name, folder, "moved_away") != 0) _exit(127);
    if ((link ? symlinkat("../secret", folder, name) : mkfifoat(folder, name, 0600)) != 0) {
        _exit(119);
    }
}

struct Race {
    char call[32];
    char pattern[256];
    char actions[96];
};

// The race TEVI_RACE asks for; false when there is none.
bool WantedRace(Race& race) {
    const char* text = getenv("TEVI_RACE");
    if (text == nullptr) return false;
    if (sscanf(text, "%31s %255s %95s", race.call, race.pattern, race.actions) != 3) _exit(124);
    return true;
}

// Does the actions of the race before the call on name in folder. True when the call is
// to fail instead of being made.
bool Act(const char* actions, int folder, const char* name) {
    bool fail = false;
    char list[96];
    strncpy(list, actions, sizeof list - 1);
    list[sizeof list - 1] = '\0';
    char* rest = nullptr;
    for (char* action = strtok_r(list, "+", &rest); action != nullptr;
         action = strtok_r(nullptr, "+", &rest)) {
        if (strcmp(action, "move-temporary") == 0) {
            MoveTemporary(folder);
        } else if (strcmp(action, "take-temporary-names") == 0) {
            TakeTemporaryNames(folder);
        } else if (strcmp(action, "replace-name") == 0) {
            ReplaceName(folder, name);
        } else if (strcmp(action, "overwrite-name") == 0) {
            OverwriteName(folder, name);
        } else if (strcmp(action, "swap-for-link") == 0 || strcmp(action, "swap-for-fifo") == 0) {
            Swap(folder, name, strcmp(action, "swap-for-link") == 0);
        } else if (strcmp(action, "interrupt") == 0) {
            Interrupt();
        } else if (strncmp(action, "signal-", 7) == 0) {
            kill(getpid(), atoi(action + 7));
        } else if (strcmp(action, "stop") == 0) {
            raise(SIGSTOP);
        } else if (strcmp(action, "crash") == 0) {
            __builtin_trap();
        } else if (strcmp(action, "again-after") == 0) {
            againAfter = true;
            break;
        } else if (strcmp(action, "fail") == 0) {
            fail = true;
        } else if (strcmp(action, "fail-fstat") == 0) {
            failWatchedFstat = true;
        } else {
            _exit(125);
        }
    }
    return fail;
}

// The call a race is at, without the count of pread:N.
bool SameCall(const char* call, const char* asked) {
    const size_t length = strcspn(asked, ":");
    return strncmp(call, asked, length) == 0 && call[length] == '\0';
}

// Plays the race once, before the call named call on name in folder, if it is the one.
// True when the call is to fail with EIO.
bool RaceBefore(const char* call, int folder, const char* name) {
    Race race;
    if (raced || !WantedRace(race)) return false;
    if (!SameCall(call, race.call) || fnmatch(race.pattern, name, 0) != 0) return false;
    if (strcmp(call, "pread") == 0 && --preadsLeft > 0) return false;
    raced = true;
    if (!Act(race.actions, folder, name)) return false;
    errno = EIO;
    return true;
}

// The C library's own functions, found on first use (no guarded statics: the library
// needs no C++ runtime of its own beside the program's).
template <typename Function>
Function Next(Function& next, const char* name) {
    if (next == nullptr) next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    return next;
}

int (*nextOpen)(const char*, int, ...) = nullptr;
int (*nextOpen64)(const char*, int, ...) = nullptr;
int (*nextOpenat)(int, const char*, int, ...) = nullptr;
int (*nextRenameat2)(int, const char*, int, const char*, unsigned int) = nullptr;
int (*nextLinkat)(int, const char*, int, const char*, int) = nullptr;
int (*nextUnlinkat)(int, const char*, int) = nullptr;
int (*nextFstatat)(int, const char*, struct stat*, int) = nullptr;
int (*nextFstatat64)(int, const char*, struct stat64*, int) = nullptr;
ssize_t (*nextWrite)(int, const void*, size_t) = nullptr;
ssize_t (*nextPread)(int, void*, size_t, off_t) = nullptr;
ssize_t (*nextPread64)(int, void*, size_t, off64_t) = nullptr;
int (*nextFstat)(int, struct stat*) = nullptr;
int (*nextFstat64)(int, struct stat64*) = nullptr;
int (*nextFsync)(int) = nullptr;

// True when a call that opens a file with flags takes its mode after them: it may make one.
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

char watchedName[256];
int watchedFolder = -1;

// Watches file, just opened at path in folder, when the race is at one of its calls.
void Watch(int file, int folder, const char* path) {
    Race race;
    if (raced || file < 0 || !WantedRace(race) || fnmatch(race.pattern, path, 0) != 0) return;
    if (SameCall("pread", race.call)) {
        const char* count = strchr(race.call, ':');
        preadsLeft = count == nullptr ? 1 : atoi(count + 1);
    } else if (strcmp(race.call, "write") != 0 && strcmp(race.call, "fstat") != 0 &&
               strcmp(race.call, "fsync") != 0) {
        return;
    }
    watchedFile = file;
    watchedFolder = folder;
    strncpy(watchedName, path, sizeof watchedName - 1);
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    // The race makes files too: only the program's own calls are watched.
    if (!raced && RaceBefore("openat", folder, path)) return -1;
    const int file = Next(nextOpenat, "openat")(folder, path, flags, mode);
    if (!raced && file >= 0 && fnmatch(".TEVIGRAB-*.tmp", path, 0) == 0) {
        strncpy(seenTemporary, path, sizeof seenTemporary - 1);
    }
    Watch(file, folder, path);
    return file;
}

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    if (!raced && RaceBefore("open", AT_FDCWD, path)) return -1;
    const int file = Next(nextOpen, "open")(path, flags, mode);
    Watch(file, AT_FDCWD, path);
    return file;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    if (!raced && RaceBefore("open", AT_FDCWD, path)) return -1;
    const int file = Next(nextOpen64, "open64")(path, flags, mode);
    Watch(file, AT_FDCWD, path);
    return file;
}

extern "C" ssize_t pread(int file, void* bytes, size_t count, off_t offset) {
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("pread", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextPread, "pread")(file, bytes, count, offset);
}

extern "C" ssize_t pread64(int file, void* bytes, size_t count, off64_t offset) {
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("pread", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextPread64, "pread64")(file, bytes, count, offset);
}

extern "C" ssize_t write(int file, const void* bytes, size_t count) {
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("write", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextWrite, "write")(file, bytes, count);
}

extern "C" int fstat(int file, struct stat* status) {
    if (failWatchedFstat && file >= 0 && file == watchedFile) {
        failWatchedFstat = false;
        errno = EIO;
        return -1;
    }
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("fstat", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextFstat, "fstat")(file, status);
}

extern "C" int fstat64(int file, struct stat64* status) {
    if (failWatchedFstat && file >= 0 && file == watchedFile) {
        failWatchedFstat = false;
        errno = EIO;
        return -1;
    }
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("fstat", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextFstat64, "fstat64")(file, status);
}

extern "C" int fsync(int file) {
    if (!raced && file >= 0 && file == watchedFile &&
        RaceBefore("fsync", watchedFolder, watchedName)) {
        return -1;
    }
    return Next(nextFsync, "fsync")(file);
}

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) {
    if (RaceBefore("renameat2", newFolder, newPath)) return -1;
    const int renamed =
        Next(nextRenameat2, "renameat2")(oldFolder, oldPath, newFolder, newPath, flags);
    const int error = errno;
    if (renamed == 0 && againAfter) {
        Race race;
        WantedRace(race);
        Act(race.actions, newFolder, newPath);
        againAfter = false;  // which the actions, done again, asked for once more
    }
    if (renamed == 0) RaceBefore("after-renameat2", newFolder, newPath);
    errno = error;
    return renamed;
}

extern "C" int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                      int flags) {
    if (RaceBefore("linkat", newFolder, newPath)) return -1;
    return Next(nextLinkat, "linkat")(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    if (RaceBefore("unlinkat", folder, path)) return -1;
    return Next(nextUnlinkat, "unlinkat")(folder, path, flags);
}

extern "C" int fstatat(int folder, const char* path, struct stat* status, int flags) {
    if (!raced && RaceBefore("fstatat", folder, path)) return -1;
    const int looked = Next(nextFstatat, "fstatat")(folder, path, status, flags);
    if (!raced && looked == 0) RaceBefore("after-fstatat", folder, path);
    return looked;
}

extern "C" int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    if (!raced && RaceBefore("fstatat", folder, path)) return -1;
    const int looked = Next(nextFstatat64, "fstatat64")(folder, path, status, flags);
    if (!raced && looked == 0) RaceBefore("after-fstatat", folder, path);
    return looked;
}

// Wine's file system calls: a folder's entries looked at with lstat, each name of a path
// with stat. CALL lstat, after-lstat or stat plays the race there, for the Windows build
// under wine (a pattern such as "*/DATA.BIN" matches the whole paths stat is given).
namespace {

int (*nextLstat)(const char*, struct stat*) = nullptr;
int (*nextStat)(const char*, struct stat*) = nullptr;

}  // namespace

extern "C" int lstat(const char* path, struct stat* status) {
    if (!raced && RaceBefore("lstat", AT_FDCWD, path)) return -1;
    const int looked = Next(nextLstat, "lstat")(path, status);
    if (!raced && looked == 0) RaceBefore("after-lstat", AT_FDCWD, path);
    return looked;
}

extern "C" int stat(const char* path, struct stat* status) {
    if (!raced && RaceBefore("stat", AT_FDCWD, path)) return -1;
    return Next(nextStat, "stat")(path, status);
}
