/*
 * Collects pairs unsorted and puts off the sorting until a lookup needs it, so a run of Adds costs
 * one sort. Sorting and searching share one comparison; they must agree, or the binary search
 * would miss keys.
 */
#include "CMap_StrPtr.h"

#include <algorithm>

#include "Trace.h"

namespace {

// ASCII case folding, as the file's section names are compared.
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Unsigned bytes give characters above 0x7F a fixed order after ASCII; they are not
        // folded, so accented letters differ by case.
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 0x20;
        if (cb >= 'A' && cb <= 'Z') cb += 0x20;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

}  // namespace

CMap_StrPtr::CMap_StrPtr(uint32_t capacity, uint32_t step) : m_step(step) {
    TraceLine("CMap_StrPtr", "Constructor()");
    m_items.assign(capacity, Item{});
}

CMap_StrPtr::~CMap_StrPtr() {
    TraceLine("CMap_StrPtr", "Destructor()");
}

int CMap_StrPtr::Add(const char* key, int32_t value) {
    if (!key) return 0;
    if (m_count == m_items.size()) {
        uint64_t grown = uint64_t(m_items.size()) + m_step;
        if (m_step == 0 || grown > UINT32_MAX) {
            TraceLine("CMap_StrPtr", "Add() Map full!");
            return 0;
        }
        m_items.resize(size_t(grown), Item{});
    }
    m_items[m_count++] = Item{key, value};
    m_sorted = false;
    return 1;
}

const char* CMap_StrPtr::Lookup(const char* key, int32_t& value) {
    if (!key) return nullptr;
    auto less = [](const Item& a, const Item& b) { return CompareNoCase(a.key, b.key) < 0; };
    auto first = m_items.begin(), last = m_items.begin() + m_count;
    if (!m_sorted) {
        std::stable_sort(first, last, less);  // stable: the earlier of equal keys stays first
        m_sorted = true;
    }
    // Finds the first item not below the key, hence the first of several equal ones. It may also
    // be the end or a greater key, which the next check rejects.
    auto it =
        std::lower_bound(first, last, key, [](const Item& a, const char* k) { return CompareNoCase(a.key, k) < 0; });
    if (it == last || CompareNoCase(it->key, key) != 0) return nullptr;
    value = it->value;
    return it->key;
}
