#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The ids something changed for since the last look, each once: commands mark them as they write,
// the ticker takes them all and refreshes what they feed. Marking costs a byte's test; taking
// costs the ids taken. Ids are the game's small positive ones, so a byte per id is the table.
class DirtyIds
{
  public:
    void Mark(int32_t id)
    {
        if (id < 0)
            return;
        auto i = static_cast<size_t>(id);
        if (i >= m_marked.size())
            m_marked.resize(std::max(i + 1, m_marked.size() * 2));
        if (!m_marked[i]) {
            m_marked[i] = 1;
            m_ids.push_back(id);
        }
    }
    std::vector<int32_t> Take()
    {
        for (int32_t id : m_ids)
            m_marked[static_cast<size_t>(id)] = 0;
        std::vector<int32_t> ids;
        ids.swap(m_ids);
        return ids;
    }
    bool Empty() const { return m_ids.empty(); }

  private:
    std::vector<uint8_t> m_marked;
    std::vector<int32_t> m_ids;
};
