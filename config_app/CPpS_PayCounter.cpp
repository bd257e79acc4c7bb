/*
 * Lists the charge of each MSN and, in one more row, their total. DoDataExchange does the work
 * when the page loads: it sets up the list, adds up the counters while writing the rows, and
 * finally adjusts the column widths to the finished text. AmountText turns counter units into
 * money text and touches no member, so it can be called without a page. Nothing is written back to
 * the configuration.
 */
#include "CPpS_PayCounter.h"

#include <charconv>
#include <vector>

#include "CData_All.h"
#include "CListCtrl_RepBar.h"
#include "ListPage.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"

namespace {

// The extra row holds the total, at index MSNPARAS.
constexpr int ROWS = CData_AllCfg::MSNPARAS + 1;

}  // namespace

CPpS_PayCounter::CPpS_PayCounter(CData_All* pData) : PropertyPage(IDD), m_pData(pData) {}

CPpS_PayCounter::~CPpS_PayCounter() = default;

CListCtrl_RepBar* CPpS_PayCounter::List() const {
    return dynamic_cast<CListCtrl_RepBar*>(GetDlgItem(IDC_LIST));
}

// With 100 units at "0,12" there are two decimals, the product is 12, and the text becomes "
// 12,00" before the currency. A price without a comma gives no decimals.
std::string CPpS_PayCounter::AmountText(uint64_t units, const std::string& price, const std::string& currency) {
    std::string number = price;
    int decimals = 0;
    if (const auto comma = number.find(','); comma != std::string::npos) {
        decimals = int(number.size() - comma - 1);
        number[comma] = '.';
    }
    // Read and written without the locale.
    double p = 0;
    const char* end = number.data() + number.size();
    // A price that does not start with a number counts as 0, so an empty price text gives " 0".
    if (std::from_chars(number.data(), end, p).ec != std::errc()) p = 0;
    const double amount = double(units) * p;
    // The largest double has 309 digits before the point, so 400 characters plus the decimals hold
    // any finite result.
    std::vector<char> buf(400 + size_t(decimals));
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), amount, std::chars_format::fixed, decimals);
    std::string text = res.ec == std::errc() ? std::string(buf.data(), res.ptr) : std::string("0");
    // The blank stands where a minus sign would, so the text has a sign position either way.
    if (text.empty() || text[0] != '-') text.insert(text.begin(), ' ');
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text + currency + "  ";
}

void CPpS_PayCounter::DoDataExchange(plat::ui::DataExchange& dx) {
    if (!m_pData || dx.m_bSaveAndValidate) return;
    auto* list = List();
    if (!list) return;
    const RepBarColumn columns[] = {
        {plat::cp1252ToQString(plat::loadResString(201)), 4},
        {plat::cp1252ToQString(plat::loadResString(202)), 26},
        {plat::cp1252ToQString(plat::loadResString(206)), 20},
    };
    list->ColumnInit(3, ROWS, ROWS, columns, true, 20, 20, 20);
    list->SetColumnAlignment(2, Qt::AlignRight);
    FitListWidth(list, this, 20);
    const CData_Basic& b = m_pData->m_AllCfg.m_Basic;
    // The total in 64 bits: ten 32-bit counters cannot wrap it.
    uint64_t total = 0;
    // The total goes through the same lambda as the MSN rows, so it gets the same price and the
    // same number of decimals.
    auto row = [&](int i, const std::string& c0, const std::string& c1, uint64_t units) {
        list->SetItemText(i, 0, plat::cp1252ToQString("  " + c0));
        list->SetItemText(i, 1, plat::cp1252ToQString("  " + c1));
        list->SetItemText(i, 2, plat::cp1252ToQString(AmountText(units, b.PayMult, b.PayStr)));
    };
    for (int i = 0; i < CData_AllCfg::MSNPARAS; ++i) {
        const CData_MsnPara& m = m_pData->m_AllCfg.m_MsnPara[i];
        total += m.PayCounter;
        row(i, m.GetText(0), m.GetText(1), m.PayCounter);
    }
    row(CData_AllCfg::MSNPARAS, plat::loadResString(296), plat::loadResString(297), total);
    // The total's label is longer than a number: widen its column at the
    // expense of the MSN column.
    const int need = list->fontMetrics().horizontalAdvance(list->GetItemText(CData_AllCfg::MSNPARAS, 0)) +
                     list->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    // The second column must keep more than half its width: if 20 pixels are missing, it has to be
    // over 40 wide. The sum of both widths stays the same, so the fitted list needs no new size.
    if (const int more = need - list->columnWidth(0); more > 0 && list->columnWidth(1) > 2 * more) {
        list->setColumnWidth(0, need);
        list->setColumnWidth(1, list->columnWidth(1) - more);
    }
}
