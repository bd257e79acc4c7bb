// The panel's own behaviour and its companions offscreen: Escape and close,
// the operator's messages, the checksum and statistics dialogs, the about box.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "CAboutDlg.h"
#include "CChecksumDlg.h"
#include "CStatisticsDlg.h"
#include "DwlUiFixture.h"

using namespace dwl_ui_test;

namespace {

class Dialogs : public DwlUiTest {};

// A QDialog normally closes on Escape, which would take a panel out of the frame by a stray key.
// Only close() may set m_bClosing.
TEST_F(Dialogs, EscapeLeavesAPanelOpenAndCloseEndsIt) {
    MakeFrame().show();
    CDownloadDlg* p = frame->Panel(0);
    ASSERT_TRUE(p->isVisible());
    QTest::keyClick(p, Qt::Key_Escape);
    Pump();
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->Machine().m_bClosing);
    p->close();
    Pump();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(p->Machine().m_bClosing);
}

// The sending state is set by hand, so no telephone or firmware is needed: OnStart decides by the
// machine's state alone whether it starts or aborts. Afterwards the machine polls again and the
// button has its start label and tooltip back.
TEST_F(Dialogs, StartDuringADownloadAbortsIt) {
    MakeFrame();
    CDownloadDlg* p = frame->Panel(0);
    p->Machine().m_nDwlState = DWL_ST_SEND;
    p->OnStart();
    EXPECT_EQ(p->Machine().m_nDwlState, DWL_ST_DFLT_POLLING);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(Shown(61242));
    EXPECT_EQ(ui.shown.back().type & plat::ui::MB_ICONMASK, unsigned(plat::ui::MB_ICONINFORMATION));
    EXPECT_EQ(p->StartButton()->text().toStdString(), DwlString(61218));
    EXPECT_EQ(p->StartButton()->toolTip().toStdString(), DwlString(61234));
}

TEST_F(Dialogs, OperatorMessagesAreBoxesOrLogLines) {
    // Normal mode: a box with the program's title; its answer counts.
    MakeFrame();
    ui.answers.push_back(plat::ui::IDNO);
    EXPECT_EQ(frame->Panel(0)->Machine().MessageById(61205, MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].caption, "Flashdesk - Verbindung 01") << "the box names its panel";
    EXPECT_TRUE(Shown(61205));
    frame.reset();

    // Server mode with the log: no box, a log line, the question counts as yes.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(session.root());
    MakeFrame({"/SERVERMODE"});
    CDownloadDlg* p = frame->Panel(0);
    p->PortList()->setCurrentIndex(p->PortList()->findText("COM2"));
    p->OnSelendokConSelect();
    EXPECT_EQ(p->Machine().MessageById(61205, MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(ui.shown.size(), 1u);
    CLogFile log(session.root().string());
    std::ifstream in(session.root() / log.FileName());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find(std::string("Index01 ") + DwlString(61205) + "\r\n"), std::string::npos) << all;

    // A log that cannot be written is traced, never a box in server mode.
    std::filesystem::remove(session.root() / log.FileName());
    std::filesystem::create_directory(session.root() / log.FileName());
    p->Machine().MessageById(61213, MB_ICONINFORMATION);
    EXPECT_EQ(ui.shown.size(), 1u);
    frame.reset();
    std::filesystem::current_path(cwd);
}

TEST_F(Dialogs, LogErrorIsABoxInNormalMode) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(session.root());
    CLogFile log;
    std::filesystem::create_directory(session.root() / log.FileName());
    MakeFrame();
    // MakeFrame assigns flags afresh, so setting the switch earlier would lose it. The test relies
    // on the frame seeing this later change.
    flags.m_bLogFile = true;
    CDownloadDlg* p = frame->Panel(0);
    p->PortList()->setCurrentIndex(p->PortList()->findText("COM4"));
    p->OnSelendokConSelect();
    frame.reset();  // the panel writes "connection terminated..." as it goes
    std::filesystem::current_path(cwd);
    // Checked after the frame is gone, so boxes raised during its destruction count too: one
    // failure must not produce a box for every line.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Error while openening LogFile: " + log.FileName());
}

TEST_F(Dialogs, ChecksumTableCells) {
    MakeFrame({"/CHECKSUM"});
    CChecksumDlg* d = frame->Panel(0)->ChecksumDlg();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    CCellListCtrl* list = d->List();
    // One column for the pass and one for each of the 32 banks, so bank n sits in column n.
    ASSERT_EQ(list->columnCount(), 33);
    EXPECT_EQ(list->headerItem()->text(0), "Durchlauf");
    EXPECT_EQ(list->headerItem()->text(3), "Bank 3");
    EXPECT_EQ(list->headerItem()->text(32), "Bank 32");
    EXPECT_EQ(list->columnWidth(3), list->header()->fontMetrics().horizontalAdvance("Bank 3") + 15);

    struct Cell {
        int row, column;
        unsigned value;
        int result;
    };
    // Rows 0 to 31 are accepted, while 32 and -1 are refused and add nothing. The seven calls
    // therefore leave three rows: 0, 1 and the one appended for row 31.
    const Cell cells[] = {{0, 0, 5, 1},  {0, 3, 0x1A2B, 1}, {1, 0, 6, 1}, {1, 1, 0xFFFF, 1},
                          {32, 0, 7, 0}, {-1, 0, 7, 0},     {31, 0, 8, 1}};
    for (const Cell& c : cells) EXPECT_EQ(d->SetChecksum(c.row, c.column, c.value), c.result) << c.row;
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(d->Cell(0, 0), "0x5");
    EXPECT_EQ(d->Cell(0, 3), "0x1a2b");
    EXPECT_EQ(d->Cell(1, 0), "0x6");
    EXPECT_EQ(d->Cell(1, 1), "0xffff");
    EXPECT_EQ(d->Cell(2, 0), "0x8");  // row 31 of a list of two goes to its end
    // The panel's machine writes into it.
    frame->Panel(0)->SetChecksum(2, 2, 0xBEEF);
    EXPECT_EQ(d->Cell(2, 2), "0xbeef");
    d->resize(620, 200);
    Screenshot(d, "K600DWL_checksum");
    // OK closes it; the panel goes on filling it.
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    // Closing only hides the dialog. It must not be deleted, because the panel keeps its pointer
    // and writes through it.
    frame->Panel(0)->SetChecksum(1, 4, 1);
    EXPECT_EQ(d->Cell(1, 4), "0x1");
}

TEST_F(Dialogs, StatisticsCountUntilReset) {
    // The panel count has to be in the profile before MakeFrame creates the panels; Panel(2) would
    // not exist otherwise.
    profile.setInt("Settings", "Count", 3);
    MakeFrame({"/STATISTICS"});
    CDownloadDlg* p = frame->Panel(2);
    CStatisticsDlg* s = p->StatisticsDlg();
    ASSERT_NE(s, nullptr);
    // Panel takes a position from 0, whereas the index shown to the operator starts at 1, so
    // position 2 is panel 03.
    EXPECT_EQ(s->m_nIndex, 3);
    EXPECT_EQ(s->windowTitle(), "Statistics 03");
    for (int i = 0; i < 3; ++i) p->AddNak();
    p->AddTimeout();
    EXPECT_EQ(s->m_nNaks, 3);
    EXPECT_EQ(s->m_nTimeouts, 1);
    EXPECT_EQ(s->findChildren<QLineEdit*>().size(), 3);
    Screenshot(s, "K600DWL_statistics");
    // The button is found by its object name. It clears both counters but must leave the index,
    // which names the panel and is no count.
    s->findChild<QPushButton*>("id_1006")->click();
    EXPECT_EQ(s->m_nNaks, 0);
    EXPECT_EQ(s->m_nTimeouts, 0);
    EXPECT_EQ(s->m_nIndex, 3);
}

TEST_F(Dialogs, AboutBoxPlaysItsClipOnARightDoubleClick) {
    MakeFrame();
    CAboutDlg about(frame.get());
    about.show();
    Pump();
    Screenshot(&about, "K600DWL_about");
    EXPECT_FALSE(about.Animation()->isVisible());
    EXPECT_EQ(about.FrameCount(), 6);
    EXPECT_EQ(about.Animation()->pixmap().size(), QSize(100, 100));
    QTest::mouseDClick(&about, Qt::LeftButton);
    EXPECT_FALSE(about.Animation()->isVisible());
    // The second round shows that a finished clip starts again from frame 0 and does not stay on
    // its last picture. With six frames, the last one is number 5.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseDClick(&about, Qt::RightButton);
        EXPECT_TRUE(about.Animation()->isVisible());
        EXPECT_TRUE(about.IsPlaying());
        EXPECT_EQ(about.CurrentFrame(), 0);
        // qWaitFor runs the event loop, without which the clip would not advance.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !about.IsPlaying(); }, 10000));
        EXPECT_EQ(about.CurrentFrame(), 5) << "round " << round;
    }
    Screenshot(&about, "K600DWL_about_clip");
}

}  // namespace
