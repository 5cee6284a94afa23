// Which file a path reaches, told apart from every other whatever name, link or spelling
// leads to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace common {

struct FileIdentity {
    std::uint64_t volume = 0;  // the device; on Windows the volume serial number
    std::uint64_t file = 0;    // the inode; on Windows the file index
    bool known = false;        // false when the system could not tell

    bool IsSameFile(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};

// Files known by their identities; one the system could not tell is never among them. A
// copy is the same set.
class FileIdentities {
  public:
    FileIdentities() : state(std::make_shared<State>()) {}

    // Both before the first look among them.
    void Add(const FileIdentity& file) { state->Add(file); }
    // A file whose identity is asked of identity only when one is first looked for among
    // them: on some systems every asking is a call that costs.
    void AddWhenAsked(std::function<FileIdentity()> identity) {
        state->later.push_back(std::move(identity));
    }

    // From any thread.
    bool Holds(const FileIdentity& file) const {
        return file.known && Told().files.count({file.volume, file.file}) != 0;
    }
    // True when one of them has the number file (the inode, the file index) on any volume:
    // a first look that needs no volume.
    bool HoldsFileNumber(std::uint64_t file) const { return Told().numbers.count(file) != 0; }

  private:
    struct State {
        void Add(const FileIdentity& file) {
            if (!file.known) return;
            files.emplace(file.volume, file.file);
            numbers.insert(file.file);
        }

        std::once_flag asked;
        std::vector<std::function<FileIdentity()>> later;
        std::set<std::pair<std::uint64_t, std::uint64_t>> files;
        std::set<std::uint64_t> numbers;
    };

    // The state, with the identities asked for later known.
    const State& Told() const {
        std::call_once(state->asked, [this] {
            for (const auto& identity : state->later) state->Add(identity());
            state->later.clear();
        });
        return *state;
    }

    std::shared_ptr<State> state;
};

}  // namespace common
