// The document with hostile files: what is not a regular file, a file too
// large, locked by another process or read-only, a full file system, other
// line ends; opened from the command line, "Datei / Öffnen" and by drag and
// drop in both editions.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <regex>

#include "AppFixture.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "CData_FileExRam.h"
#include "CK600CfView.h"
#include "Cp1252.h"
#include "PropertySheet.h"
#include "TextCodec.h"

// After the model's headers: it defines BLOCK_SIZE.
#include <sys/mount.h>

using plat::ui::IDNO;
using plat::ui::IDYES;

namespace {

// Another process that holds a lock on a file until it is dropped.
class LockHolder {
public:
    // Forks a child that takes the lock and reports over the ready pipe, so the constructor
    // returns only once the outcome is known. If a pipe or the lock fails, locked() stays false,
    // and a test has to check that before it relies on the lock.
    LockHolder(const std::string& path, int operation) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Reading access is enough, because flock grants even an exclusive lock on a read-only
            // descriptor. LOCK_NB makes a refused lock come back as '0' instead of leaving both
            // processes waiting.
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // The read ends when the last writing end of the release pipe is closed. The child has
            // closed its own copy above, otherwise it would wait for itself for ever. _exit then
            // leaves without running the destructors and exit handlers copied from the test
            // program.
            char c;
            (void)!::read(release[0], &c, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // Held open for the life of the object, since closing it is the signal that ends the
        // child.
        m_release = release[1];
        char ok = '0';
        // If the child dies before it reports, the read returns 0, because the parent has closed
        // its writing end, and the lock counts as not taken.
        if (::read(ready[0], &ok, 1) == 1) m_locked = ok == '1';
        ::close(ready[0]);
    }
    // Waiting for the child matters as much as waking it: the lock is gone only when the process
    // has ended, and the next case may lock the same file.
    ~LockHolder() {
        if (m_release >= 0) ::close(m_release);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// The expected texts are written in UTF-8 here, but the program's messages are in code page 1252,
// so umlauts compare equal only after this conversion.
std::string Cp(const char* utf8) {
    return plat::Utf8ToCp1252(utf8);
}

}  // namespace

class DocFileTest : public AppTest {
protected:
    // A started program of the edition with good.Zrn open: serial number, a
    // dial prefix and (phone-book edition) two entries.
    void OpenGood(bool pb) {
        ASSERT_TRUE(Start(pb));
        good_ = File("good.Zrn").string();
        // The data is changed directly, past the pages, so the save and open below are needed to
        // bring file, saved copy and view into step with it.
        CData_All& cur = *app_->m_pDataCur;
        cur.m_Version.SerialNo = "4711";
        cur.m_AllCfg.m_Basic.DialPre = "43";
        if (pb) {
            // Empties the phone book first, so the edition starts with exactly the two entries
            // inserted here.
            cur.ResetDialName();
            for (int i = 0; i < 2; ++i) {
                auto* e = new CData_DialName;
                e->Name = "Eintrag " + std::to_string(i);
                e->MsnExt = "0301234" + std::to_string(i);
                e->SetIndex(i);
                ASSERT_NE(cur.m_AllDialName.Lst().Insert(e), nullptr);
            }
        }
        ASSERT_TRUE(app_->Doc().OnSaveDocument(good_));
        ASSERT_TRUE(app_->Doc().OpenDocumentFile(good_));
        // The reference for the later checks that good.Zrn was not touched, byte for byte.
        goodBytes_ = Slurp(good_);
        // Drops messages from the preparation, so a test can count its own from zero.
        ui_.shown.clear();
    }

    // Takes the same path through one of two entrances. The menu command finds its answer in
    // ui_.filePaths instead of a real file dialog.
    void Open(const std::string& path, bool byDrop) {
        if (!byDrop) {
            ui_.filePaths = {path};
            Frame().OnCommand(CMainFrame::ID_FILE_OPEN);
            return;
        }
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        // The event only points to the MIME data, which works because it is handled before this
        // function returns. The cast below is needed because event() is public in QObject but
        // protected in QWidget.
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window: the application delivers drops only during a drag.
        static_cast<QObject&>(Frame()).event(&drop);
    }

    // Every bad file of the table is refused with its message, and the open
    // document, its saved copy, the view and good.Zrn stay as they were.
    void FailedOpensLeaveTheDocument(bool pb) {
        OpenGood(pb);
        const std::string dir = File("folder").string();
        const std::string fifo = File("fifo.Zrn").string();
        const std::string big = File("big.Zrn").string();
        const std::string locked = File("locked.Zrn").string();
        std::filesystem::create_directory(dir);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        {
            // Starts like a real configuration, so the size is the only ground for refusing it.
            // The stream is closed at the end of the statement, before truncate extends the file.
            std::ofstream(big, std::ios::binary) << "\r\n[Version]\r\nPhoneType=K600\r\n";
            // One byte over the limit. Extending a file this way need not write the added bytes to
            // disk.
            ASSERT_EQ(::truncate(big.c_str(), off_t(CData_FileExRam::MAX_FILE_SIZE) + 1), 0);
        }
        // A copy of the good file: its contents would open, so a refusal can come only from the
        // lock. The unreadable file below is made the same way.
        std::filesystem::copy_file(good_, locked);
        // A full copy by value, not a pointer, since the current data is what a failed open might
        // alter.
        const CData_All before = *app_->m_pDataCur;
        const std::string title = plat::qStringToCp1252(Frame().windowTitle());
        const plat::ui::PropertyPage* page = app_->GetActiveView()->GetActivePage();
        ASSERT_NE(page, nullptr);

        const std::string notRegular = Cp(" ist keine gewöhnliche Datei und kann nicht geöffnet werden.");
        const std::string unreadable = File("unreadable.Zrn").string();
        std::filesystem::copy_file(good_, unreadable);
        ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
        struct Case {
            const char* name;
            std::string path;
            std::string message;
            int lock;  // held by another process while it opens
        };
        // An exclusive lock shuts out every other one, a shared lock only a request for an
        // exclusive one. The two rows have different messages and so keep these failures apart.
        std::vector<Case> cases = {
            {"locked by another program", locked,
             Cp(" wird von einem anderen Programm benutzt und kann nicht gelesen werden."), LOCK_EX},
            {"shared lock: the reader's own lock fails", locked, Cp(" kann nicht gelesen werden."), LOCK_SH},
            {"over the size limit", big, Cp(" ist zu groß für eine Konfiguration."), 0},
            {"FIFO", fifo, notRegular, 0},
            {"directory", dir, notRegular, 0},
            {"endless device", "/dev/zero", notRegular, 0},
            {"missing", File("missing.Zrn").string(), Cp(" kann nicht geöffnet werden."), 0},
        };
        // Root reads a file without read permission all the same.
        if (::geteuid() != 0)
            cases.push_back({"no read permission", unreadable, Cp(" kann nicht geöffnet werden."), 0});
        for (bool byDrop : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (byDrop ? ", dropped" : ", Datei / Öffnen"));
                std::unique_ptr<LockHolder> holder;
                if (c.lock) {
                    holder = std::make_unique<LockHolder>(c.path, c.lock);
                    // Without the lock the file would open normally, and the case would fail for a
                    // misleading reason.
                    ASSERT_TRUE(holder->locked());
                }
                ui_.shown.clear();
                Open(c.path, byDrop);
                // Ends the locking process before the checks, so a check that leaves the test
                // early does so with the file already free.
                holder.reset();
                ASSERT_EQ(ui_.shown.size(), 1u);
                EXPECT_EQ(ui_.shown[0].text, Cp("Die Datei ") + c.path + c.message);
                // Current data and saved copy are compared separately. If a failed open changed
                // only one of them, the program would later ask to save changes the user never
                // made, or miss real ones.
                EXPECT_TRUE(*app_->m_pDataCur == before);
                EXPECT_TRUE(*app_->m_pDataSaved == before);
                EXPECT_EQ(app_->m_pDataCur->m_Version.SerialNo, "4711");
                EXPECT_EQ(app_->Doc().GetPathName(), good_);
                EXPECT_EQ(plat::qStringToCp1252(Frame().windowTitle()), title);
                EXPECT_EQ(app_->GetActiveView()->GetActivePage(), page);  // the view was not rebuilt
            }
        }
        // Nothing to save, and a save writes good.Zrn as it was.
        ui_.shown.clear();
        // With nothing changed this returns true without asking. The save after it shows that the
        // document is still tied to good.Zrn and writes the same bytes.
        EXPECT_TRUE(app_->Doc().SaveModified());
        EXPECT_TRUE(ui_.shown.empty());
        Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
        EXPECT_TRUE(ui_.shown.empty());
        EXPECT_EQ(Slurp(good_), goodBytes_);
    }

    std::string good_;
    std::string goodBytes_;
};

TEST_F(DocFileTest, AFailedOpenLeavesTheDocumentItsSavedCopyAndTheView) {
    FailedOpensLeaveTheDocument(false);
}

TEST_F(DocFileTest, AFailedOpenLeavesThePhoneBookEditionsDocumentToo) {
    FailedOpensLeaveTheDocument(true);
    // The two entries made in OpenGood must survive all the refused files, from both entrances.
    EXPECT_EQ(app_->m_pDataCur->m_AllDialName.GetCount(), 2u);
}

// Opening a FIFO for reading normally waits until someone writes to it. Nobody does here, so a
// missing check would show as a test that hangs.
TEST_F(DocFileTest, AFifoOnTheCommandLineIsRefusedWithoutWaiting) {
    const std::string fifo = File("fifo.Zrn").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (bool pb : {false, true}) {
        SCOPED_TRACE(pb ? "K600Pb" : "K600Cf");
        ui_.shown.clear();
        // A bad file on the command line makes the start itself fail, unlike one chosen in a
        // running program, which goes on with its old document.
        EXPECT_FALSE(Start(pb, {fifo}));
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text,
                  Cp("Die Datei ") + fifo + Cp(" ist keine gewöhnliche Datei und kann nicht geöffnet werden."));
        // Called although the start failed, so the second edition begins from a clean state.
        Stop();
    }
}

TEST_F(DocFileTest, EveryLineEndTheReaderTakesOpens) {
    OpenGood(false);
    // Puts the values of good.Zrn out of the document. Otherwise the checks for "43" and "4711"
    // could pass on data that was there before. The same is done after each case.
    Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    const struct {
        const char* name;
        const char* end;
    } cases[] = {{"CR LF", "\r\n"}, {"CR only", "\r"}, {"LF only", "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file: "ends-cr2" for CR LF, "ends-cr1" for CR and "ends-lf1" for
        // LF.
        const std::string path =
            File(std::string("ends-") + (c.end[0] == '\r' ? "cr" : "lf") + std::to_string(std::strlen(c.end)) + ".Zrn")
                .string();
        std::ofstream(path, std::ios::binary) << std::regex_replace(goodBytes_, std::regex("\r\n"), c.end);
        ui_.shown.clear();
        ASSERT_TRUE(app_->Doc().OpenDocumentFile(path));
        EXPECT_TRUE(ui_.shown.empty());
        EXPECT_EQ(app_->m_pDataCur->m_AllCfg.m_Basic.DialPre, "43");
        EXPECT_EQ(app_->m_pDataCur->m_Version.SerialNo, "4711");
        Frame().OnCommand(CMainFrame::ID_FILE_NEW);
    }
}

// A K610 has no large letters: the basic page takes the file's "On" back
// to off on its first store.
TEST_F(DocFileTest, AFileWithValuesOutOfRangeAsksNoSaveQuestionOnEitherPath) {
    // The correction made by the page must not count as a change by the user, so SaveModified has
    // to return true without a question. Menu and command line are both tried, because the page
    // first stores its values at a different point on each.
    OpenGood(false);
    const std::string path = File("k610.Zrn").string();
    // The leading line feed ties the match to the start of a line, and the pattern stops before
    // the CR, so the line end stays whole.
    std::string text = std::regex_replace(goodBytes_, std::regex("\nPhoneType=[^\r]*"), "\nPhoneType=K610");
    text = std::regex_replace(text, std::regex("\nLetterLarge=[^\r]*"), "\nLetterLarge=On");
    std::ofstream(path, std::ios::binary) << text;

    Open(path, false);  // "Datei / Öffnen"
    ASSERT_EQ(app_->Doc().GetPathName(), path);
    ui_.shown.clear();
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_TRUE(ui_.shown.empty());
    // The second half needs a fresh start, since the command line is read only then.
    Stop();

    ASSERT_TRUE(Start(false, {path}));  // the command line
    ui_.shown.clear();
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(DocFileTest, SavingOntoAReadOnlyFileAsksForAnotherName) {
    OpenGood(false);
    ASSERT_EQ(::chmod(good_.c_str(), 0444), 0);
    // Makes a real change, so there is something to save and something to lose.
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "99";
    const std::string question =
        Cp("Die Datei ") + good_ + Cp(" ist schreibgeschützt.\nUnter einem anderen Namen speichern?");

    // No: nothing is written, the document stays changed.
    ui_.answers = {IDNO};
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, question);
    // After "No" the question ends the matter, and no dialog for another name may follow.
    EXPECT_TRUE(ui_.fileDialogs.empty());
    EXPECT_EQ(Slurp(good_), goodBytes_);
    ui_.answers = {IDNO};
    // "No" here means going on without saving, hence true. The message count shows that the
    // refused save did not mark the document as saved.
    EXPECT_TRUE(app_->Doc().SaveModified());
    EXPECT_EQ(ui_.shown.size(), 2u);  // still asks

    // Yes, and the same file chosen again: refused with its message.
    ui_.shown.clear();
    ui_.answers = {IDYES};
    // The dialog offers the read-only file again. Two messages are expected, the question and then
    // the refusal, and the document remains modified.
    ui_.filePaths = {good_};
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(ui_.shown.size(), 2u);
    EXPECT_EQ(ui_.shown[1].text, Cp("Die Datei ") + good_ + Cp(" ist schreibgeschützt und wird nicht ersetzt."));
    EXPECT_EQ(Slurp(good_), goodBytes_);
    EXPECT_TRUE(app_->Doc().IsModified());

    // Yes and another name: saved there, the read-only file untouched.
    const std::string other = File("other.Zrn").string();
    ui_.shown.clear();
    ui_.answers = {IDYES};
    ui_.filePaths = {other};
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    EXPECT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(app_->Doc().GetPathName(), other);
    // The changed prefix is in the new file, and the document's path has moved there too, so later
    // saves go to it.
    EXPECT_NE(Slurp(other).find("DialPre=99"), std::string::npos);
    EXPECT_EQ(Slurp(good_), goodBytes_);
    // Still exactly 0444: the program did not lift the write protection on the way.
    EXPECT_EQ(
        std::filesystem::status(good_).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(DocFileTest, ASaveOntoAFullFileSystemKeepsTheOldFile) {
    const std::filesystem::path mnt = session_.root() / "full";
    std::filesystem::create_directories(mnt);
    // Mounting usually needs special rights, so the test is skipped where it is refused. 256k is
    // small enough to fill at once.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Unmounts on every way out, including a failed ASSERT. The detaching form also works while a
    // file there is still open, and it runs before the fixture's TearDown.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt.string()};

    OpenGood(false);
    const std::string path = (mnt / "good.Zrn").string();
    // Moves the document onto the small file system while there is still room, which gives the old
    // version that must survive.
    ASSERT_TRUE(app_->Doc().DoSave(path, false));
    const std::string old = Slurp(path);
    {
        // Fill what is left.
        std::ofstream fill(mnt / "fill", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes until the file system takes no more. The stream is closed at the end of the
        // block, before the save is tried.
        while (fill.write(block.data(), block.size())) {
        }
    }
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "99";
    ui_.shown.clear();
    Frame().OnCommand(CMainFrame::ID_FILE_SAVE);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, Cp("Die Datei ") + path + Cp(" konnte nicht geschrieben werden."));
    // The old bytes can survive only if the new text does not overwrite them before it has been
    // written completely.
    EXPECT_EQ(Slurp(path), old);
    EXPECT_TRUE(app_->Doc().IsModified());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(mnt)) left.push_back(e.path().filename().string());
    // The two are good.Zrn and the file that fills the space.
    EXPECT_EQ(left.size(), 2u);  // no temporary file left behind
}
