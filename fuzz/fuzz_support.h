// What every fuzz target needs: checks that end the run as a crash.
#pragma once

namespace fuzz_support {

// Ends the run as a crash, naming what failed, unless holds is true.
void Require(bool holds, const char* what);

}  // namespace fuzz_support
