/*
 * Manages the phone-book entries through an owned list that is replaced as a whole on assignment
 * and sorting. Reading finds out the entry layout, rebuilds the list from the numbered file
 * entries and ends with Sort, which closes gaps in the numbering. Pointers and references into the
 * list therefore hold only until the next assignment, read or sort.
 */
#include "CData_AllDialName.h"

#include <cstdio>

#include "Trace.h"

namespace {
constexpr const char* TAG = "CData_AllDialName";
}

// The list exists from here on, and the other methods use m_pLst without a null check.
CData_AllDialName::CData_AllDialName() : m_pLst(std::make_unique<CData_LstData>(CAPACITY)) {
    SetName("AllDialName");
}

CData_AllDialName::~CData_AllDialName() = default;

CData_AllDialName::CData_AllDialName(const CData_AllDialName& other)
    : CData(other),
      m_DialNameBasic(other.m_DialNameBasic),
      m_pLst(static_cast<CData_LstData*>(other.m_pLst->NewDeepCopy())) {}

CData_AllDialName& CData_AllDialName::operator=(const CData_AllDialName& other) {
    TraceLine(TAG, "=()");
    // Copy before letting go of the own list, so that a = a keeps its entries.
    std::unique_ptr<CData_LstData> copy(static_cast<CData_LstData*>(other.m_pLst->NewDeepCopy()));
    m_DialNameBasic = other.m_DialNameBasic;
    m_pLst = std::move(copy);
    return *this;
}

bool CData_AllDialName::operator==(const CData& other) const {
    TraceLine(TAG, "operator==()");
    auto* o = dynamic_cast<const CData_AllDialName*>(&other);
    return o && CData::operator==(other) && m_DialNameBasic == o->m_DialNameBasic && *m_pLst == *o->m_pLst;
}

bool CData_AllDialName::operator!=(const CData& other) const {
    TraceLine(TAG, "operator!=()");
    return !(*this == other);
}

int CData_AllDialName::MoveFile(int direction, int context) {
    TraceLine(TAG, "MoveFile()");
    m_DialNameBasic.MoveFile(direction, context);
    if (direction != MOVEFILE_READ) {
        m_pLst->MoveFile(direction, context);
        return 1;
    }

    // Which layout the file holds: the last of 2, 1, 0 that the first entry reads
    // in.
    int layout = DIALNAME_LAYOUT_CURRENT;
    // A later success overrides an earlier one: if the first entry reads in both the offset and
    // the current layout, current is taken. If none reads, current stays and the loop below ends
    // at once with an empty book. Each try uses a new probe, so nothing carries over.
    for (int candidate : {DIALNAME_LAYOUT_OFFSET, DIALNAME_LAYOUT_NUMBERED, DIALNAME_LAYOUT_CURRENT}) {
        CData_DialName probe;
        probe.SetIndex(0);
        if (probe.MoveFile(MOVEFILE_READ, candidate)) layout = candidate;
    }

    m_pLst->DeleteFrom(0);
    int unnamed = 0;
    // The entries end at the first missing one; an entry without a number is
    // skipped, so that it does not hide the entries behind it.
    for (int n = 0; m_pLst->GetCount() < CAPACITY; ++n) {
        auto entry = std::make_unique<CData_DialName>();
        entry->SetIndex(n);
        if (!entry->MoveFile(MOVEFILE_READ, layout)) break;
        if (entry->MsnExt.empty()) {
            TraceLine(TAG, "MoveFile() entry without number skipped: " + entry->GetSectionName());
            continue;
        }
        if (entry->Name.empty()) {
            char name[16];
            // Counts only the nameless entries, so they become A_000, A_001 and so on, whatever
            // their place in the file.
            std::snprintf(name, sizeof name, "A_%03d", unnamed++);
            entry->Name = name;
        }
        // The list takes over the pointer only when it accepts the entry; otherwise entry keeps it
        // and deletes it.
        if (m_pLst->Insert(entry.get())) entry.release();
    }
    Sort();
    return 1;
}

int CData_AllDialName::Sort() {
    TraceLine(TAG, "Sort()");
    std::vector<CData*> sorted = m_pLst->SortedCopy(0, 1);
    auto fresh = std::make_unique<CData_LstData>(CAPACITY);
    static_cast<CData&>(*fresh) = static_cast<const CData&>(*m_pLst);
    int i = 0;
    for (CData* r : sorted) {
        auto* from = dynamic_cast<const CData_DialName*>(r);
        if (!from) continue;
        // Sorted entries are built anew, and only the fields listed here survive. A field added to
        // CData_DialName must be copied here too, or every sort, and so every file read, would
        // drop it.
        auto* entry = new CData_DialName;
        entry->SetIndex(i++);
        entry->MsnExt = from->MsnExt;
        entry->Name = from->Name;
        entry->Loud = from->Loud;
        entry->MelodyExt = from->MelodyExt;
        entry->MsnGo = from->MsnGo;
        if (!fresh->Insert(entry)) delete entry;
    }
    // Comes last because sorted holds pointers and not copies, so the old list has to live until
    // its entries have been read.
    m_pLst = std::move(fresh);
    return 1;
}
