// A library preloaded into TEVIGRAB (LD_PRELOAD) that plays another process renaming files
// in the output folder at the worst moment: just before one chosen call that names a file.
// TEVI_RACE holds "CALL NAME ACTION": before the first call CALL ("openat" or "renameat2")
// whose path (for renameat2 the new path) is NAME, ACTION is done in the call's folder:
//   move-temporary  the program's temporary file is renamed to "moved_away", and a file of
//                   the racer's, holding kRacersBytes, is put under its name;
//   replace-name    a file of the racer's is renamed over NAME.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kRacersBytes[] = "the racer's file\n";

bool raced = false;

// Makes a file of the racer's under name in folder.
void PutRacersFile(int folder, const char* name) {
    const int file = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0 || write(file, kRacersBytes, sizeof kRacersBytes - 1) < 0) _exit(120);
    close(file);
}

void MoveTemporary(int folder) {
    // The program names its temporary files by its process and a number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        snprintf(name, sizeof name, ".TEVIGRAB-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
        struct stat status;
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (renameat(folder, name, folder, "moved_away") != 0) _exit(121);
        PutRacersFile(folder, name);
        return;
    }
    _exit(122);  // no temporary file to move: the race cannot be played
}

void ReplaceName(int folder, const char* name) {
    PutRacersFile(folder, "racer.new");
    if (renameat(folder, "racer.new", folder, name) != 0) _exit(123);
}

// Plays the race once, before the call named call on path in folder, if it is the one.
void RaceBefore(const char* call, int folder, const char* path) {
    const char* race = getenv("TEVI_RACE");
    if (raced || race == nullptr) return;
    char wantedCall[32], wantedName[256], action[32];
    if (sscanf(race, "%31s %255s %31s", wantedCall, wantedName, action) != 3) _exit(124);
    if (strcmp(call, wantedCall) != 0 || strcmp(path, wantedName) != 0) return;
    raced = true;
    if (strcmp(action, "move-temporary") == 0) {
        MoveTemporary(folder);
    } else if (strcmp(action, "replace-name") == 0) {
        ReplaceName(folder, path);
    } else {
        _exit(125);
    }
}

// The C library's own functions, found on first use (no guarded statics: the library
// needs no C++ runtime of its own beside the program's).
int (*nextOpenat)(int, const char*, int, ...) = nullptr;
int (*nextRenameat2)(int, const char*, int, const char*, unsigned int) = nullptr;

template <typename Function>
Function Next(Function& next, const char* name) {
    if (next == nullptr) next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    return next;
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    // The race makes files too: only the program's own calls are watched.
    if (!raced) RaceBefore("openat", folder, path);
    return Next(nextOpenat, "openat")(folder, path, flags, mode);
}

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) {
    RaceBefore("renameat2", newFolder, newPath);
    return Next(nextRenameat2, "renameat2")(oldFolder, oldPath, newFolder, newPath, flags);
}
