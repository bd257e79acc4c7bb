// Update page: an empty page.
#pragma once

#include "TemplateDialog.h"

class CData_All;

class CPpS_Update : public plat::ui::PropertyPage {
public:
    static constexpr unsigned IDD = 7009;

    explicit CPpS_Update(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

    CData_All* m_pData;  // not owned
};
