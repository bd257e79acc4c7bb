/*
 * Appends text pointers to an array whose size is the capacity, while a separate count marks the
 * used part.
 */
#include "CLst_StrPtr.h"

#include "Trace.h"

CLst_StrPtr::CLst_StrPtr(uint32_t capacity, uint32_t step) : m_step(step) {
    TraceLine("CLst_StrPtr", "Constructor()");
    m_items.assign(capacity, nullptr);
}

CLst_StrPtr::~CLst_StrPtr() {
    TraceLine("CLst_StrPtr", "Destructor()");
}

int CLst_StrPtr::Add(const char* text) {
    if (m_count == m_items.size()) {
        // Summed in 64 bits, so a capacity near the 32-bit limit cannot wrap to a small size.
        uint64_t grown = uint64_t(m_items.size()) + m_step;
        if (m_step == 0 || grown > UINT32_MAX) {
            TraceLine("CLst_StrPtr", "Add() List full!");
            return 0;
        }
        m_items.resize(size_t(grown), nullptr);
    }
    m_items[m_count++] = text;
    return 1;
}
