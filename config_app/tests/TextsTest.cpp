// The texts a user reads: every message the program shows is in code page
// 1252 with its umlauts right, and no UTF-8 literal of the sources reaches a
// text call without the conversion.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppFixture.h"
#include "CData_All.h"
#include "Cp1252.h"
#include "TextCodec.h"

namespace fs = std::filesystem;
using plat::ui::IDCANCEL;
using plat::ui::IDNO;
using plat::ui::IDYES;

namespace {

// True when the bytes hold a UTF-8 sequence of two or more bytes: a text in
// code page 1252 that went through no conversion ("Ã¤" for "ä").
bool HoldsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (n == 0 || i + n >= text.size()) continue;
        bool all = true;
        for (size_t k = 1; k <= n; ++k) all = all && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (all) return true;
    }
    return false;
}

// The calls that take a UTF-8 text and convert it: the conversion itself, Qt's
// own UTF-8 entries, and the helpers of the programs that end in the conversion.
const char* const kConvertingCalls[] = {"Utf8ToCp1252", "fromUtf8", "QStringLiteral", "FileMessage"};

// The lines of a source text where a literal with non-ASCII characters is
// handed to anything but one of those calls (the innermost call around the
// literal counts, over line breaks). Comments are skipped.
std::vector<int> UnconvertedLiterals(const std::string& source) {
    std::vector<int> out;
    std::vector<std::string> calls;  // the open calls, innermost last
    std::string word;                // the identifier just before
    bool inBlockComment = false;
    int line = 1;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') ++line;
        if (inBlockComment) {
            if (source.compare(i, 2, "*/") == 0) {
                inBlockComment = false;
                ++i;
            }
            continue;
        }
        if (source.compare(i, 2, "//") == 0) {
            while (i + 1 < source.size() && source[i + 1] != '\n') ++i;
            continue;
        }
        if (source.compare(i, 2, "/*") == 0) {
            inBlockComment = true;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            bool wide = false;
            for (++i; i < source.size() && source[i] != c && source[i] != '\n'; ++i) {
                if (source[i] == '\\') ++i;
                wide = wide || static_cast<unsigned char>(source[i]) >= 0x80;
            }
            const std::string& call = calls.empty() ? std::string() : calls.back();
            const bool converted =
                std::find(std::begin(kConvertingCalls), std::end(kConvertingCalls), call) != std::end(kConvertingCalls);
            if (wide && !converted && (out.empty() || out.back() != line)) out.push_back(line);
            word.clear();
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const char before = i > 0 ? source[i - 1] : ' ';
            if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_') word.clear();
            word += c;
            continue;
        }
        if (c == '(') calls.push_back(word);
        if (c == ')' && !calls.empty()) calls.pop_back();
        if (c == ';' || c == '{' || c == '}') calls.clear();
        if (!std::isspace(static_cast<unsigned char>(c))) word.clear();
    }
    return out;
}

}  // namespace

TEST(SourceTextsTest, TheScanFindsWhatBypassesTheConversion) {
    const struct {
        const char* source;
        std::vector<int> lines;
    } cases[] = {
        {"MessageBox(this, \"\xC3\x84nderungen\");", {1}},
        {"MessageBox(this, plat::Utf8ToCp1252(\"\xC3\x84nderungen\"));", {}},
        {"MessageBox(this,\n    plat::Utf8ToCp1252(\n        \"\xC3\x84nderungen\"));", {}},
        {"label->setText(QString::fromUtf8(\"\xC3\x96\"));", {}},
        {"// \xC3\x84 in a comment\nint x; /* \xC3\x84 */", {}},
        {"f(\"plain\");\nf(\"a\", \"\xC3\xBC\");", {2}},
        {"f(plat::Utf8ToCp1252(\"\xC3\xBC\") + \"\xC3\xA4\");", {1}},
        {"MessageBox(owner, FileMessage(path, \" enth\xC3\xA4lt nichts.\"), {},\n    MB_OK);", {}},
        {"MessageBox(owner, FileMessage(path, \"x\") + \" \xC3\xA4\");", {1}},
        {"switch (e) {\n    case E::A:\n        return FileMessage(path, \" gro\xC3\x9F\");", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(UnconvertedLiterals(c.source), c.lines);
    }
    EXPECT_TRUE(HoldsUtf8("\xC3\x84nderungen"));
    EXPECT_FALSE(HoldsUtf8(plat::Utf8ToCp1252("Änderungen an Größe, Maß")));
}

// Every source of the programs' own user interface keeps to the rule.
TEST(SourceTextsTest, EveryUtf8LiteralOfTheProgramsGoesThroughTheConversion) {
    std::vector<std::string> found;
    for (const char* dir : {"config_app", "platform/ui"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(TVX_SOURCE_DIR) / dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream f(entry.path(), std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            for (int line : UnconvertedLiterals(ss.str()))
                found.push_back(entry.path().filename().string() + ":" + std::to_string(line));
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

class ProgramTextsTest : public AppTest {};

// The messages of opening, saving, the save question and the phone book's
// fill, as the user reads them.
TEST_F(ProgramTextsTest, EveryMessageShownReadsItsUmlauts) {
    ASSERT_TRUE(Start(false));
    CK600CfDoc& doc = app_->Doc();
    const std::string missing = File("fehlt.Zrn").string();
    EXPECT_FALSE(doc.OpenDocumentFile(missing));
    std::ofstream(File("leer.Zrn"), std::ios::binary) << "[System]\r\nRegistry=x\r\n";
    EXPECT_FALSE(doc.OpenDocumentFile(File("leer.Zrn").string()));
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "77";
    ui_.answers = {IDNO};
    EXPECT_TRUE(doc.SaveModified());
    app_.reset();

    ASSERT_TRUE(Start(true));
    ui_.answers = {IDNO};
    Frame().OnCommand(CMainFrame::ID_FILE_DEBUG_DIALNAME_FILL);

    const std::vector<std::string> expected = {
        "Die Datei " + missing + plat::Utf8ToCp1252(" kann nicht geöffnet werden."),
        "Die Datei " + File("leer.Zrn").string() + plat::Utf8ToCp1252(" enthält keine Konfiguration."),
        plat::Utf8ToCp1252("Änderungen an Konfiguration speichern?"),
        plat::Utf8ToCp1252("Alle Einträge des Telefonbuchs werden durch Testeinträge ersetzt. Fortfahren?"),
    };
    std::vector<std::string> shown;
    for (const auto& s : ui_.shown) {
        SCOPED_TRACE(plat::Cp1252ToUtf8(s.text));
        EXPECT_FALSE(HoldsUtf8(s.text));
        EXPECT_FALSE(HoldsUtf8(s.caption));
        shown.push_back(s.text);
    }
    EXPECT_EQ(shown, expected);
}

// The save question as the real message box shows it, saved as a picture.
TEST_F(ProgramTextsTest, TheSaveQuestionShowsItsUmlautsOnScreen) {
    ASSERT_TRUE(Start(false));
    app_->m_pDataCur->m_AllCfg.m_Basic.DialPre = "77";
    plat::ui::setServices(nullptr);  // the real message box
    QString text;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        screenshot(box, "K600Cf_save_question");
        box->reject();  // Escape: Cancel
    });
    EXPECT_FALSE(app_->Doc().SaveModified());
    plat::ui::setServices(&ui_);
    EXPECT_EQ(text, QString::fromUtf8("Änderungen an Konfiguration speichern?"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
}
