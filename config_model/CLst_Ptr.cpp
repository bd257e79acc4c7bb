/*
 * Keeps pointers in slots that do not move: removing one leaves a hole that a later Add fills
 * first, so the other slot numbers stay valid.
 */
#include "CLst_Ptr.h"

#include <cstdio>

#include "Trace.h"

CLst_Ptr::CLst_Ptr(uint32_t slots) : m_slots(slots, nullptr) {}

void* CLst_Ptr::Add(void* p) {
    if (!p) return nullptr;
    // Duplicates are not looked for: a pointer added twice takes two slots and needs two Remove
    // calls.
    for (void*& s : m_slots) {
        if (!s) {
            s = p;
            return p;
        }
    }
    return nullptr;
}

void* CLst_Ptr::Remove(void* p) {
    if (!p) return nullptr;
    for (void*& s : m_slots) {
        if (s == p) {
            s = nullptr;
            return p;
        }
    }
    return nullptr;
}

void* CLst_Ptr::GetAt(uint32_t slot) const {
    return slot < m_slots.size() ? m_slots[slot] : nullptr;
}

int CLst_Ptr::IndexOf(const void* p) const {
    if (!p) return -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i] == p) return int(i);
    return -1;
}

int CLst_Ptr::Dump() const {
    for (void* s : m_slots) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", s);
        TraceLine("CLst_Ptr", text);
    }
    return 1;
}
