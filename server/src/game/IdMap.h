#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

// The game's accounts and words by id, with the interface of a std::map: a lookup is an index into
// a table instead of a walk down a tree of a million nodes, and the entries sit in blocks instead of
// a node each. Ids only ever come in increasing order (a new one is the largest so far plus one,
// and loading reads them in order), which keeps the entries in id order and each entry where it
// is: a reference stays valid as others are added, as with a map. Nothing is ever erased.
template <typename V> class IdMap
{
  public:
    using value_type = std::pair<const int32_t, V>;
    using Items = std::deque<value_type>;
    using iterator = typename Items::iterator;
    using const_iterator = typename Items::const_iterator;

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    auto rbegin() { return m_items.rbegin(); }
    auto rbegin() const { return m_items.rbegin(); }
    bool empty() const { return m_items.empty(); }
    size_t size() const { return m_items.size(); }

    iterator find(int32_t id)
    {
        size_t at = Slot(id);
        return at == None ? end() : begin() + static_cast<std::ptrdiff_t>(at);
    }
    const_iterator find(int32_t id) const
    {
        size_t at = Slot(id);
        return at == None ? end() : begin() + static_cast<std::ptrdiff_t>(at);
    }
    size_t count(int32_t id) const { return Slot(id) == None ? 0 : 1; }
    V& at(int32_t id)
    {
        auto it = find(id);
        return it == end() ? Missing() : it->second;
    }
    const V& at(int32_t id) const
    {
        auto it = find(id);
        return it == end() ? Missing() : it->second;
    }

    // The entry of id, added with a default value if it is new (it must then be the largest id).
    V& operator[](int32_t id)
    {
        if (auto it = find(id); it != end())
            return it->second;
        return emplace_hint(end(), id, V{})->second;
    }
    iterator emplace_hint(const_iterator, int32_t id, V value)
    {
        if (id < 0 || (!m_items.empty() && id <= m_items.back().first))
            throw std::logic_error("IdMap: ids must come in increasing order");
        if (static_cast<size_t>(id) >= m_slots.size())
            m_slots.resize(std::max(static_cast<size_t>(id) + 1, m_slots.size() * 2), None);
        m_slots[static_cast<size_t>(id)] = m_items.size();
        m_items.emplace_back(id, std::move(value));
        return end() - 1;
    }

  private:
    static constexpr size_t None = SIZE_MAX;
    size_t Slot(int32_t id) const
    {
        return id >= 0 && static_cast<size_t>(id) < m_slots.size() ? m_slots[static_cast<size_t>(id)] : None;
    }
    [[noreturn]] static V& Missing() { throw std::out_of_range("IdMap::at"); }

    Items m_items;
    std::vector<size_t> m_slots; // by id, the entry's position or None
};
