// How TEVIGRAB.exe tells a start from Explorer from a command line.
#include "tevigrab/explorer_start.h"

#include <gtest/gtest.h>

using tevigrab::HowStarted;
using tevigrab::StartedAs;

namespace {

TEST(HowStarted, ExplorerGivesAConsoleOfItsOwnAndTheDroppedFiles) {
    EXPECT_EQ(HowStarted(false, 0), StartedAs::kCommand);
    EXPECT_EQ(HowStarted(false, 2), StartedAs::kCommand);
    EXPECT_EQ(HowStarted(true, 0), StartedAs::kDoubleClicked);
    EXPECT_EQ(HowStarted(true, 1), StartedAs::kImagesDropped);
    EXPECT_EQ(HowStarted(true, 3), StartedAs::kImagesDropped);
}

}  // namespace
