// A fixed number of pointer slots; owns only the slot array, not what the
// pointers point to. One thread.
#pragma once

#include <cstdint>
#include <vector>

class CLst_Ptr {
public:
    explicit CLst_Ptr(uint32_t slots);

    // Stores p in the first free slot and returns it; null when no slot is free.
    // A null pointer is not stored.
    void* Add(void* p);
    // Clears the first slot holding p and returns p; null when no slot holds it.
    void* Remove(void* p);
    // The slot's pointer; null for a number not below the slot count.
    void* GetAt(uint32_t slot) const;
    // The first slot holding p, or -1.
    int IndexOf(const void* p) const;
    uint32_t GetCount() const { return uint32_t(m_slots.size()); }
    // One trace line per slot under "CLst_Ptr"; returns 1.
    int Dump() const;

private:
    std::vector<void*> m_slots;
};
