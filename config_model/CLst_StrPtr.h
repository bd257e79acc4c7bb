// A growable array of text pointers (the lines of the configuration file in
// memory). Owns only the array, not the texts. One thread.
#pragma once

#include <cstdint>
#include <vector>

class CLst_StrPtr {
public:
    CLst_StrPtr(uint32_t capacity, uint32_t step);
    ~CLst_StrPtr();
    CLst_StrPtr(const CLst_StrPtr&) = delete;
    CLst_StrPtr& operator=(const CLst_StrPtr&) = delete;

    // Appends, growing the capacity by the step when full. Returns 1, or 0 when
    // the list is full and cannot grow (step 0, or the count would overflow).
    int Add(const char* text);
    // The element, or null for an index not below the count.
    const char* GetAt(uint32_t index) const { return index < m_count ? m_items[index] : nullptr; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return uint32_t(m_items.size()); }

private:
    std::vector<const char*> m_items;  // zero-filled beyond the used part
    uint32_t m_step;
    uint32_t m_count = 0;
};
