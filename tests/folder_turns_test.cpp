// The turns images take to claim folders: an image that ends without saying it has prepared
// its volumes still lets the images after it have theirs.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "tevigrab/destinations.h"

using tevigrab::FolderClaims;

namespace {

// True when image 1 gets its turn, within a time no machine needs for it.
bool SecondGetsItsTurn(FolderClaims& claims) {
    FolderClaims::Turn second(claims, 1);
    std::future<void> taken = std::async(std::launch::async, [&second] { second.Take(); });
    const bool got = taken.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Lets the wait end either way, so that a failure fails rather than hangs.
    if (!got) claims.PassTurn(0);
    return got;
}

TEST(FolderTurns, PassOnWhenTheirImageEndsHavingTakenIt) {
    FolderClaims claims({});
    {
        FolderClaims::Turn first(claims, 0);
        first.Take();
    }
    EXPECT_TRUE(SecondGetsItsTurn(claims));
}

TEST(FolderTurns, PassOnWhenTheirImageEndsWithoutTakingIt) {
    FolderClaims claims({});
    { FolderClaims::Turn first(claims, 0); }
    EXPECT_TRUE(SecondGetsItsTurn(claims));
}

}  // namespace
