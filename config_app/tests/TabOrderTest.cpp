// The tab row of the real pages: slot order with the transfer page last, at
// start, after a new or opened document and after receiving, for every
// telephone type of both editions.
#include <QTabBar>

#include "AppFixture.h"
#include "CData_All.h"
#include "CData_Types.h"
#include "CK600CfView.h"
#include "TextCodec.h"

using plat::ui::IDOK;

namespace {

// The captions of the configuration part's slots 0 to 10, as the user reads them.
const char* const kCfgTabs[] = {"Allgemein", "Signalisierung",   "Wählen",     "MSN",
                                "VIP",       "Tasten",           "Wahlfilter", "Gebührenzähler",
                                "Weckruf",   "Anrufbeantworter", "Update"};

// Telephone type codes: K600 0, K610 1, K620 2, KV600 16, KV610 17, KV620 18, KV605 19, KV590 20.
constexpr int kTypes[] = {0, 1, 2, 16, 17, 18, 19, 20};

}  // namespace

class TabOrderTest : public AppTest {
protected:
    // The tab row as "Allgemein Signalisierung ...".
    std::string Tabs() {
        QTabBar* tabs = app_->GetActiveView()->Sheet()->GetTabControl();
        std::string out;
        for (int i = 0; i < tabs->count(); ++i) out += (i ? " " : "") + tabs->tabText(i).toStdString();
        return out;
    }
    // What the flags in force admit, in slot order.
    std::string Expected() {
        std::string out;
        auto add = [&out](const char* t) { out += (out.empty() ? "" : " ") + std::string(t); };
        if (app_->m_bCfgEdition)
            for (int s = 0; s < 11; ++s) {
                if (s == 8 && !app_->m_bPropAlarmCall) continue;
                if (s == 9 && !app_->m_bPropAnswerMachine) continue;
                if (s == 10 && !app_->m_bPropUpdatePage) continue;
                add(kCfgTabs[s]);
            }
        if (app_->m_bPbEdition) add("Telefonbuch");
        add("Verbindung");
        return out;
    }
    std::string FileOfType(int type) {
        const std::string path = File("type" + std::to_string(type) + ".Zrn").string();
        CData_All data;
        data.m_Version.PhoneType = type;
        data.m_Version.Version = "2.00";
        CData::SetFileName(path.c_str());
        EXPECT_EQ(data.MoveFile(MOVEFILE_WRITE, 0), 1);
        return path;
    }
    // A receive as the transfer does it: the telephone's version sets the
    // flags while the dialog runs, the copy replaces the current configuration.
    void ReceiveFrom(int type, const char* version) {
        app_->onTransfer = [this, type, version](int) {
            app_->m_pDataTrans->m_Version.PhoneType = type;
            app_->m_pDataTrans->m_Version.Version = version;
            VersionToNumber(app_->m_nVersion, version);
            app_->DerivatToProperties(type);
            *app_->m_pDataCur = *app_->m_pDataTrans;
            return IDOK;
        };
        ui_.answers = {plat::ui::IDNO, plat::ui::IDNO};
        ASSERT_EQ(app_->DoRxCfg(), IDOK);
    }
};

TEST_F(TabOrderTest, StartNewAndOpenKeepTheSlotOrder) {
    for (bool pb : {false, true}) {
        SCOPED_TRACE(pb ? "K600Pb" : "K600Cf");
        ASSERT_TRUE(Start(pb));
        EXPECT_EQ(Tabs(), Expected()) << "start";
        if (pb) {
            EXPECT_EQ(Tabs(), "Telefonbuch Verbindung");
        } else {
            EXPECT_EQ(Tabs().rfind("Allgemein Signalisierung Wählen MSN VIP Tasten Wahlfilter Gebührenzähler", 0), 0u);
        }
        Frame().OnCommand(CMainFrame::ID_FILE_NEW);
        EXPECT_EQ(Tabs(), Expected()) << "new";
        for (int type : kTypes) {
            SCOPED_TRACE(type);
            ASSERT_TRUE(app_->Doc().OpenDocumentFile(FileOfType(type)));
            EXPECT_EQ(Tabs(), Expected()) << "open";
            Frame().OnCommand(CMainFrame::ID_FILE_NEW);
            EXPECT_EQ(Tabs(), Expected()) << "new after open";
        }
        Stop();
    }
}

TEST_F(TabOrderTest, ReceivingKeepsTheSlotOrderWithTheTransferPageLast) {
    ASSERT_TRUE(Start(false));
    ReceiveFrom(1, "2.00");  // K610 2.00: alarm calls and answering machine
    EXPECT_EQ(Tabs(),
              "Allgemein Signalisierung Wählen MSN VIP Tasten Wahlfilter Gebührenzähler Weckruf Anrufbeantworter" +
                  std::string(app_->m_bPbEdition ? " Telefonbuch" : "") + " Verbindung");
    ReceiveFrom(0, "1.50");  // K600 1.50: neither
    EXPECT_EQ(Tabs(), Expected());
    EXPECT_EQ(Tabs().find("Weckruf"), std::string::npos);
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        ReceiveFrom(type, "2.10");
        EXPECT_EQ(Tabs(), Expected());
        // Activating each page (which reloads it) leaves the row as it is.
        CPropertySheetView* sheet = app_->GetActiveView()->Sheet();
        for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
        EXPECT_EQ(Tabs(), Expected());
    }
}
