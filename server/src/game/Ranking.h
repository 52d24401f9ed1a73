#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The players by assets, best first (ties by id), as of the last refresh. A refresh copies the
// figures out under the game's lock and sorts them after letting go of it; readers take the current
// snapshot and page through it holding no lock of the game's, so listing the ranking costs the same
// with a thousand players as with a hundred thousand and never holds a command up.
class Ranking
{
  public:
    struct Entry
    {
        int32_t id = 0;
        int64_t assets = 0;
        int32_t followers = 0;
        std::string name;
    };
    struct Snapshot
    {
        std::vector<Entry> entries;  // best first
        std::vector<int32_t> places; // by account id; 0 for an account newer than the snapshot
        uint64_t version = UINT64_MAX;
        int32_t PlaceOf(int32_t id) const
        {
            return id >= 0 && static_cast<size_t>(id) < places.size() ? places[static_cast<size_t>(id)] : 0;
        }
    };

    Ranking();
    std::shared_ptr<const Snapshot> Current() const;
    // Sorts the entries and makes them the current snapshot.
    void Publish(std::vector<Entry> entries, uint64_t version);

  private:
    mutable std::mutex m_mutex; // held only to copy or swap the pointer
    std::shared_ptr<const Snapshot> m_current;
};
