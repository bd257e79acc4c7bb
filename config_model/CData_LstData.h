// A bounded list of owned records kept in ascending order of their record index
// (compared unsigned), at most one record per index, with a cursor for iteration.
// The slot array is allocated once at construction and never grows.
#pragma once

#include <vector>

#include "CData.h"

class CData_LstData : public CData {
public:
    explicit CData_LstData(unsigned capacity);
    ~CData_LstData() override;
    CData_LstData(const CData_LstData&) = delete;
    CData_LstData& operator=(const CData_LstData&) = delete;

    unsigned GetCount() const { return m_nCount; }
    unsigned GetCapacity() const { return unsigned(m_slots.size()); }

    // Takes ownership of record and returns it; a record of the same index is
    // replaced and deleted. Null when the list is full and holds no record of that
    // index: the caller then still owns the record.
    CData* Insert(CData* record);
    // The record of that index (cursor behind it), or null (cursor 0; an empty
    // list leaves the cursor alone).
    CData* Find(int index);
    CData* GetFirst();
    CData* GetNext();
    // Takes out the record last returned by Find, GetFirst or GetNext; the caller
    // owns it. The next GetNext returns the record that followed it.
    CData* RemoveCurrent();
    // Deletes the records at positions n.. ; 0 when n > count.
    int DeleteFrom(unsigned n);
    // The records sorted by the texts of column a, then b (lower case, telephone
    // order, empty texts last), followed by a null pointer. The list keeps owning
    // the records.
    std::vector<CData*> SortedCopy(int columnA, int columnB) const;

    bool operator==(const CData& other) const override;
    CData* NewDeepCopy() const override;
    int MoveFile(int direction, int context) override;
    int TraceColumns(int n) const override;
    // Keeps the records whose own Transform(argument) answers non-zero.
    int Transform(intptr_t argument) override;
    virtual const char* GetName() const { return "CData_LstData"; }

private:
    // The lowest position whose record index is index or more.
    unsigned LowerBound(unsigned index) const;

    std::vector<CData*> m_slots;
    unsigned m_nCount = 0;
    unsigned m_nCursor = 0;
};
