// The run's memory budget: holds within it at once, a reader that does not fit waits for
// memory to come back, and the reader of the first image not yet done never waits, so that
// later images waiting for it cannot hold it up.
#include "common/memory_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using common::MemoryBudget;

namespace {

using namespace std::chrono_literals;

// Long enough for a reader that was not made to wait to have its memory.
constexpr auto kMoment = 100ms;
// Only a reader that never gets its memory takes this long.
constexpr auto kForEver = 30s;

std::future<MemoryBudget::Hold> ReserveAside(MemoryBudget& budget, std::size_t bytes,
                                             std::size_t image) {
    return std::async(std::launch::async,
                      [&budget, bytes, image] { return budget.Reserve(bytes, image); });
}

TEST(MemoryBudget, HoldsWithinItAreGivenAtOnceAndGiveBackWhatTheyDoNotKeep) {
    MemoryBudget budget(100);
    {
        MemoryBudget::Hold first = budget.Reserve(60, 1);
        MemoryBudget::Hold second = budget.Reserve(40, 2);
        EXPECT_EQ(budget.Held(), 100u);
        first.Keep(10);
        EXPECT_EQ(first.Bytes(), 10u);
        EXPECT_EQ(budget.Held(), 50u);
        first.Keep(30);  // a hold never grows
        EXPECT_EQ(budget.Held(), 50u);
        MemoryBudget::Hold moved = std::move(second);
        EXPECT_EQ(budget.Held(), 50u);
        second = budget.Reserve(50, 3);
        EXPECT_EQ(budget.Held(), 100u);
    }
    EXPECT_EQ(budget.Held(), 0u);
    EXPECT_EQ(common::MemoryShare{}.Reserve(1u << 30).Bytes(), 0u);
}

TEST(MemoryBudget, AReaderThatDoesNotFitWaitsForMemoryToComeBack) {
    MemoryBudget budget(100);
    MemoryBudget::Hold first = budget.Reserve(70, 1);
    std::future<MemoryBudget::Hold> later = ReserveAside(budget, 50, 2);
    EXPECT_EQ(later.wait_for(kMoment), std::future_status::timeout);
    first.Keep(50);
    ASSERT_EQ(later.wait_for(kForEver), std::future_status::ready);
    EXPECT_EQ(later.get().Bytes(), 50u);
}

// Image 3 holds the whole budget, and may be waiting for images 1 and 2 (their turn to claim
// folders): each of their readers gets its memory once the images before it are done.
TEST(MemoryBudget, TheReaderOfTheFirstImageNotYetDoneNeverWaits) {
    MemoryBudget budget(100);
    MemoryBudget::Hold later = budget.Reserve(100, 3);
    EXPECT_EQ(budget.Reserve(80, 0).Bytes(), 80u);
    std::future<MemoryBudget::Hold> second = ReserveAside(budget, 80, 2);
    std::future<MemoryBudget::Hold> first = ReserveAside(budget, 80, 1);
    EXPECT_EQ(first.wait_for(kMoment), std::future_status::timeout);
    budget.Finished(0);
    ASSERT_EQ(first.wait_for(kForEver), std::future_status::ready);
    EXPECT_EQ(second.wait_for(kMoment), std::future_status::timeout);
    EXPECT_EQ(budget.Held(), 180u);
    budget.Finished(1);
    ASSERT_EQ(second.wait_for(kForEver), std::future_status::ready);
    EXPECT_EQ(budget.Held(), 260u);
}

}  // namespace
