// The phone book of a configuration: the entry list (capacity 250) and the count
// record. Reading a file detects which of the three entry layouts it holds.
#pragma once

#include <memory>

#include "CData.h"
#include "CData_DialName.h"
#include "CData_DialNameBasic.h"
#include "CData_LstData.h"

class CData_AllDialName : public CData {
public:
    static constexpr unsigned CAPACITY = 250;

    CData_AllDialName();
    ~CData_AllDialName() override;
    CData_AllDialName(const CData_AllDialName& other);
    // Copies the count record and a deep copy of the other's entries; the own index
    // and name stay. Safe on itself.
    CData_AllDialName& operator=(const CData_AllDialName& other);

    bool operator==(const CData& other) const override;
    bool operator!=(const CData& other) const override;
    int MoveFile(int direction, int context) override;

    unsigned GetCount() const { return m_pLst->GetCount(); }
    // Renumbers the entries 0..n-1 in name-then-number order.
    int Sort();

    CData_LstData& Lst() { return *m_pLst; }
    const CData_LstData& Lst() const { return *m_pLst; }

    CData_DialNameBasic m_DialNameBasic;

private:
    std::unique_ptr<CData_LstData> m_pLst;
};
