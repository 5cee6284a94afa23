// The memory a run lets its jobs hold images in (from pipes, unpacked, members of archives),
// so that the number of jobs does not multiply it: a job waits for memory before it holds an
// image in memory, and gives it back when the image is done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

namespace common {

class MemoryBudget {
  public:
    // Memory taken from the budget, given back when the hold goes. Empty holds nothing.
    class Hold {
      public:
        Hold() = default;
        ~Hold();
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // Gives back all but bytes of what is held (nothing when it holds no more).
        void Keep(std::size_t bytes);

        std::size_t Bytes() const { return bytes; }

      private:
        friend class MemoryBudget;
        Hold(MemoryBudget* from, std::size_t held);
        void Release();

        MemoryBudget* budget = nullptr;
        std::size_t bytes = 0;
    };

    // A budget of bytes for the whole run.
    explicit MemoryBudget(std::size_t bytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Takes bytes for the reader of the run's image numbered image (from 0), waiting while
    // the budget has not that much left. The reader of the first image not yet done never
    // waits: later images may hold the memory while they wait for that one (their turn to
    // claim folders), so the budget is passed by at most what that one image takes.
    Hold Reserve(std::size_t bytes, std::size_t image);

    // The run is done with the image numbered image.
    void Finished(std::size_t image);

    // The bytes held now, for the tests.
    std::size_t Held() const;

  private:
    // Gives back bytes held.
    void GiveBack(std::size_t bytes);

    const std::size_t total;
    mutable std::mutex lock;
    std::condition_variable released;
    std::size_t held = 0;
    std::size_t firstNotDone = 0;
    std::set<std::size_t> doneAfterFirst;  // images done after the first not yet done
};

// What the reader of one image may take from a run's budget: with no budget, as much as
// it asks for at once.
struct MemoryShare {
    MemoryBudget* budget = nullptr;
    std::size_t image = 0;

    // Takes bytes as MemoryBudget::Reserve does; with no budget an empty hold, at once.
    MemoryBudget::Hold Reserve(std::size_t bytes) const {
        return budget ? budget->Reserve(bytes, image) : MemoryBudget::Hold();
    }
};

}  // namespace common
