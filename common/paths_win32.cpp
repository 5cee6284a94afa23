// Paths on Windows: folders are separated by '\' (the first of them) or '/', and a drive
// letter's colon ends the folders too ("C:games.d88"; "C:" alone is the current folder of
// drive C).
#include "paths.h"

std::string_view PathSeparators() { return "\\/:"; }
