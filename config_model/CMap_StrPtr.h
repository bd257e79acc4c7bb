// A growable array of (text, integer) pairs that sorts itself on the first
// lookup after an Add and is searched without regard to ASCII letter case (the
// section index of the configuration file). Owns only the array. One thread.
#pragma once

#include <cstdint>
#include <vector>

class CMap_StrPtr {
public:
    CMap_StrPtr(uint32_t capacity, uint32_t step);
    ~CMap_StrPtr();
    CMap_StrPtr(const CMap_StrPtr&) = delete;
    CMap_StrPtr& operator=(const CMap_StrPtr&) = delete;

    // Appends the pair and clears the sorted flag. Returns 1, or 0 when full and
    // unable to grow. A null key is refused (0).
    int Add(const char* key, int32_t value);
    // Found: stores the value and returns the stored key pointer. Not found: null,
    // value untouched. Of keys equal without regard to case, the one added first
    // is found.
    const char* Lookup(const char* key, int32_t& value);
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return uint32_t(m_items.size()); }

private:
    struct Item {
        const char* key = nullptr;
        int32_t value = 0;
    };
    std::vector<Item> m_items;
    uint32_t m_step;
    uint32_t m_count = 0;
    bool m_sorted = true;
};
