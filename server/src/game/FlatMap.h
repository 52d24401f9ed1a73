#pragma once

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

// A map kept as one vector sorted by key, for the few entries each account has (its holdings): a
// tree spends a heap block on every entry, which at a million players is millions of blocks and
// most of the memory a start fills. Inserting moves the entries after the new one, so a reference
// to an entry lasts until the next insertion into the same map.
template <typename K, typename V> class FlatMap
{
  public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    bool empty() const { return m_items.empty(); }
    size_t size() const { return m_items.size(); }
    void reserve(size_t n) { m_items.reserve(n); }

    iterator find(const K& key)
    {
        auto it = LowerBound(key);
        return it != end() && it->first == key ? it : end();
    }
    const_iterator find(const K& key) const
    {
        auto it = const_cast<FlatMap*>(this)->LowerBound(key);
        return it != m_items.end() && it->first == key ? const_iterator(it) : end();
    }
    size_t count(const K& key) const { return find(key) == end() ? 0 : 1; }
    V& at(const K& key)
    {
        auto it = find(key);
        if (it == end())
            throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    const V& at(const K& key) const { return const_cast<FlatMap*>(this)->at(key); }

    // The entry of key, added with value when it is new.
    std::pair<iterator, bool> emplace(const K& key, V value)
    {
        auto it = LowerBound(key);
        if (it != end() && it->first == key)
            return {it, false};
        return {m_items.emplace(it, key, std::move(value)), true};
    }
    // Entries that come in key order (loading) go on the end without a search.
    iterator emplace_hint(const_iterator, const K& key, V value)
    {
        if (m_items.empty() || m_items.back().first < key) {
            m_items.emplace_back(key, std::move(value));
            return end() - 1;
        }
        return emplace(key, std::move(value)).first;
    }

  private:
    iterator LowerBound(const K& key)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), key,
                                [](const value_type& e, const K& k) { return e.first < k; });
    }

    std::vector<value_type> m_items;
};
