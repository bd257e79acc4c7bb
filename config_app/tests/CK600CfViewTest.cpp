// The view's page slots and the rules that add and remove pages as the edition
// flags change, with stand-in page classes on page templates of the library.
#include "AppFixture.h"
#include "CData_All.h"
#include "CK600CfView.h"
#include "TextCodec.h"

namespace {

// A page that carries its slot's name as its caption.
class NamedPage : public plat::ui::PropertyPage {
public:
    explicit NamedPage(const char* name) : PropertyPage(1000), name_(name) {}
    bool OnInitDialog() override {
        PropertyPage::OnInitDialog();
        setWindowTitle(name_);
        return true;
    }
    const char* name_;
};

template <const char* Name>
plat::ui::PropertyPage* Make(CData_All*) {
    return new NamedPage(Name);
}

constexpr char kBasic[] = "Basic", kSignal[] = "Signal", kDial[] = "Dial", kMsn[] = "Msn", kVip[] = "Vip",
               kKey[] = "Key", kFilter[] = "Filter", kPay[] = "Pay", kAlarm[] = "Alarm", kAnswer[] = "Answer",
               kUpdate[] = "Update", kDialName[] = "DialName", kComm[] = "Comm";

}  // namespace

class CK600CfViewTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        saved_ = CK600CfView::Classes();
        CK600CfView::PageClasses& c = CK600CfView::Classes();
        c.cfg = {Make<kBasic>,  Make<kSignal>, Make<kDial>,  Make<kMsn>,    Make<kVip>,   Make<kKey>,
                 Make<kFilter>, Make<kPay>,    Make<kAlarm>, Make<kAnswer>, Make<kUpdate>};
        c.dialName = Make<kDialName>;
        c.comm = Make<kComm>;
    }
    void TearDown() override {
        CK600CfView::Classes() = saved_;
        AppTest::TearDown();
    }
    // The tab row as "Basic Signal ...".
    std::string Tabs() {
        CPropertySheetView* sheet = app_->GetActiveView()->Sheet();
        std::string out;
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            if (i) out += ' ';
            out += static_cast<NamedPage*>(sheet->GetPage(i))->name_;
        }
        return out;
    }
    CK600CfView::PageClasses saved_;
};

TEST_F(CK600CfViewTest, ThePhoneBookEditionHasThePhoneBookAndTheTransferPage) {
    ASSERT_TRUE(Start(true));
    EXPECT_EQ(Tabs(), "DialName Comm");
    CK600CfView& view = *app_->GetActiveView();
    EXPECT_EQ(view.m_nPageDialName, 0);
    EXPECT_EQ(view.m_nPageComm, 1);
    app_->m_bPropAlarmCall = app_->m_bPropAnswerMachine = app_->m_bPropUpdatePage = 1;
    app_->SyncViewPages();
    EXPECT_EQ(Tabs(), "DialName Comm");
    // The phone-book commands follow the active page.
    app_->m_pDataCur->ResetDialName();
    EXPECT_TRUE(Frame().IsCommandEnabled(CMainFrame::ID_DIALNAME_NEW));
    EXPECT_FALSE(Frame().IsCommandEnabled(CMainFrame::ID_DIALNAME_EDIT));
    view.Sheet()->SetActivePage(1);
    EXPECT_FALSE(Frame().IsCommandEnabled(CMainFrame::ID_DIALNAME_NEW));
}

TEST_F(CK600CfViewTest, FeaturePagesComeAndGoBeforeTheTransferPage) {
    ASSERT_TRUE(Start(false));  // KV600 of the edition: alarm calls, no answering machine
    CK600CfView& view = *app_->GetActiveView();
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Alarm Comm");
    EXPECT_EQ(view.m_nPageComm, 11);

    app_->DerivatToProperties(1);  // K610: answering machine too
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Alarm Answer Comm");

    // Off and on again: a fresh answering-machine page, again before the transfer page.
    app_->DerivatToProperties(16);
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Alarm Comm");
    EXPECT_EQ(view.m_apPage[9], nullptr);
    app_->DerivatToProperties(1);
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Alarm Answer Comm");
    EXPECT_NE(view.m_apPage[9], nullptr);

    // The update page goes before the transfer page; the alarm page leaves but stays built.
    app_->m_bPropUpdatePage = 1;
    app_->m_bPropAlarmCall = 0;
    app_->SyncViewPages();
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Answer Update Comm");
    EXPECT_NE(view.m_apPage[8], nullptr);
    app_->m_bPropAlarmCall = 1;
    app_->SyncViewPages();
    EXPECT_EQ(Tabs(), "Basic Signal Dial Msn Vip Key Filter Pay Answer Alarm Update Comm");
}

TEST_F(CK600CfViewTest, TheSheetWorksWithOnlyThePagesThatExist) {
    CK600CfView::Classes() = CK600CfView::PageClasses{};
    CK600CfView::Classes().cfg[0] = Make<kBasic>;
    ASSERT_TRUE(Start(false));
    app_->DerivatToProperties(1);
    EXPECT_EQ(Tabs(), "Basic");
    app_->GetActiveView()->MoveDataViewToDoc();
    app_->GetActiveView()->MoveDataDocToView();
    CK600CfView::Classes() = CK600CfView::PageClasses{};
    Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    EXPECT_EQ(app_->GetActiveView()->Sheet()->GetPageCount(), 0);
    EXPECT_EQ(app_->GetActiveView()->GetActivePage(), nullptr);
    app_->GetActiveView()->MoveDataViewToDoc();  // nothing to store, no crash
}
