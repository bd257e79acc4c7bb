/*
 * Keeps heap-allocated records in a slot array whose first m_nCount entries are filled without
 * gaps and sorted by record index, so that a lookup is a binary search and the slots behind them
 * are free. Insert, RemoveCurrent and DeleteFrom shift or clear slots and adjust the cursor to
 * match. The cursor is the position after the current record, or 0 when there is none, so GetNext
 * reads at the cursor and RemoveCurrent one below it. Records are deleted with the list unless
 * RemoveCurrent has handed them out.
 */
#include "CData_LstData.h"

#include <algorithm>

#include "CData_CharSet.h"
#include "Cp1252.h"

CData_LstData::CData_LstData(unsigned capacity) : m_slots(capacity, nullptr) {
    SetName("LstData");
}

CData_LstData::~CData_LstData() {
    DeleteFrom(0);
}

unsigned CData_LstData::LowerBound(unsigned index) const {
    unsigned lo = 0, hi = m_nCount;
    // With indexes 2, 5 and 9, a search for 6 sets lo to 2 after seeing 5, then hi to 2 after
    // seeing 9, and gives position 2. A result of m_nCount means that every index is lower.
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (unsigned(m_slots[mid]->GetIndex()) < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

CData* CData_LstData::Insert(CData* record) {
    if (!record) return nullptr;
    const unsigned i = unsigned(record->GetIndex());
    if (m_nCount == 0 || unsigned(m_slots[m_nCount - 1]->GetIndex()) < i) {
        if (m_nCount >= m_slots.size()) return nullptr;
        m_slots[m_nCount++] = record;
        return record;
    }
    // The last record's index is i or more here, so the position found is below m_nCount and its
    // slot can be read without a check.
    const unsigned pos = LowerBound(i);
    if (unsigned(m_slots[pos]->GetIndex()) == i) {
        // Inserting the very record that is already stored must not delete it.
        if (m_slots[pos] != record) delete m_slots[pos];
        m_slots[pos] = record;
        return record;
    }
    if (m_nCount >= m_slots.size()) return nullptr;
    std::move_backward(m_slots.begin() + pos, m_slots.begin() + m_nCount, m_slots.begin() + m_nCount + 1);
    m_slots[pos] = record;
    ++m_nCount;
    if (m_nCursor > pos) ++m_nCursor;  // keep the cursor on the record it was on
    return record;
}

CData* CData_LstData::Find(int index) {
    if (m_nCount == 0) return nullptr;
    const unsigned pos = LowerBound(unsigned(index));
    if (pos < m_nCount && m_slots[pos]->GetIndex() == index) {
        m_nCursor = pos + 1;
        return m_slots[pos];
    }
    m_nCursor = 0;
    return nullptr;
}

CData* CData_LstData::GetFirst() {
    if (m_nCount == 0) {
        m_nCursor = 0;
        return nullptr;
    }
    m_nCursor = 1;
    return m_slots[0];
}

CData* CData_LstData::GetNext() {
    if (m_nCursor >= m_nCount) {
        m_nCursor = 0;
        return nullptr;
    }
    return m_slots[m_nCursor++];
}

CData* CData_LstData::RemoveCurrent() {
    if (m_nCursor == 0 || m_nCursor > m_nCount) return nullptr;
    const unsigned pos = m_nCursor - 1;
    CData* record = m_slots[pos];
    std::move(m_slots.begin() + pos + 1, m_slots.begin() + m_nCount, m_slots.begin() + pos);
    m_slots[--m_nCount] = nullptr;
    m_nCursor = pos;
    return record;
}

int CData_LstData::DeleteFrom(unsigned n) {
    if (n > m_nCount) return 0;
    for (unsigned i = n; i < m_nCount; ++i) {
        delete m_slots[i];
        m_slots[i] = nullptr;
    }
    m_nCount = n;
    // A cursor equal to n stands on the record at n - 1, which survives, so only a higher one is
    // reset.
    if (m_nCursor > m_nCount) m_nCursor = 0;
    return 1;
}

namespace {
// Lower case, telephone order; an empty text sorts after every other.
int CompareColumn(const CData* a, const CData* b, int column) {
    const std::string ta = plat::Cp1252ToLower(a->GetText(column));
    const std::string tb = plat::Cp1252ToLower(b->GetText(column));
    int r = CData_CharSet::CollateCompare(ta, tb, CHARSET_NAME);
    if (r != 0) {
        if (ta.empty()) return 1;
        if (tb.empty()) return -1;
    }
    return r;
}
}  // namespace

std::vector<CData*> CData_LstData::SortedCopy(int columnA, int columnB) const {
    std::vector<CData*> sorted(m_slots.begin(), m_slots.begin() + m_nCount);
    // Stable, so that equal records keep their index order and a file written
    // twice stays the same.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const CData* a, const CData* b) {
        int r = CompareColumn(a, b, columnA);
        if (r == 0) r = CompareColumn(a, b, columnB);
        return r < 0;
    });
    sorted.push_back(nullptr);
    return sorted;
}

bool CData_LstData::operator==(const CData& other) const {
    auto* o = dynamic_cast<const CData_LstData*>(&other);
    if (!o || !CData::operator==(other) || m_nCount != o->m_nCount) return false;
    for (unsigned i = 0; i < m_nCount; ++i)
        if (*m_slots[i] != *o->m_slots[i]) return false;
    return true;
}

CData* CData_LstData::NewDeepCopy() const {
    auto* copy = new CData_LstData(unsigned(m_slots.size()));
    static_cast<CData&>(*copy) = static_cast<const CData&>(*this);  // index and name
    for (unsigned i = 0; i < m_nCount; ++i) {
        // Insert takes ownership only when it succeeds, so a refused copy has to be deleted here.
        CData* r = m_slots[i]->NewDeepCopy();
        if (r && !copy->Insert(r)) delete r;
    }
    return copy;
}

int CData_LstData::MoveFile(int direction, int context) {
    for (unsigned i = 0; i < m_nCount; ++i) m_slots[i]->MoveFile(direction, context);
    return 1;
}

int CData_LstData::TraceColumns(int n) const {
    for (unsigned i = 0; i < m_nCount; ++i) m_slots[i]->TraceColumns(n);
    return 1;
}

// The survivors are inserted afresh, which restores the order even if a Transform changed a
// record's index. If two then share an index, the later one replaces and deletes the earlier.
// Capacity can't run out, as no more records go in than were there before.
int CData_LstData::Transform(intptr_t argument) {
    std::vector<CData*> kept;
    for (unsigned i = 0; i < m_nCount; ++i) {
        if (m_slots[i]->Transform(argument))
            kept.push_back(m_slots[i]);
        else
            delete m_slots[i];
        m_slots[i] = nullptr;
    }
    m_nCount = 0;
    m_nCursor = 0;
    for (CData* r : kept) Insert(r);
    return 1;
}
