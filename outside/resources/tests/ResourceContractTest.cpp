// Every string number that the configuration program asks its edition library
// for is present, and the edition data have the formats the program reads.
// Every template holds the controls of the table in templates.txt with their
// kinds, radio groups and combo items, laid out so that nothing is cut or
// covered; the menus, the tool bar and the pictures are usable.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QTabBar>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "CListCtrl_RepBar.h"
#include "ProfileFile.h"
#include "ResourceLibrary.h"
#include "TemplateContract.h"
#include "TemplateLoader.h"
#include "TextCodec.h"

namespace {

// Both ends belong to the result: Range(170, 172) gives 170, 171 and 172. A start above the end
// gives an empty list.
std::vector<unsigned> Range(unsigned from, unsigned to) {
    std::vector<unsigned> v;
    for (unsigned i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// The numbers of the texts, by the part of the program that shows them.
std::vector<unsigned> TextNumbers() {
    // A plain list, not a set: a number named in two groups, as 295 is, stays in twice and is just
    // checked twice.
    std::vector<unsigned> ids;
    // Takes its list by value, so that a braced list of single numbers and the result of Range can
    // be passed alike.
    auto add = [&](std::vector<unsigned> r) { ids.insert(ids.end(), r.begin(), r.end()); };
    add({330, 331});       // basic-record defaults
    add(Range(352, 366));  // display languages
    add(Range(170, 172));  // telephone types
    add(Range(180, 184));
    add(Range(201, 206));  // list headers and cells
    add(Range(210, 219));
    add(Range(220, 247));
    add({250, 252, 256});
    add(Range(270, 273));
    add(Range(280, 284));
    add(Range(291, 304));
    add(Range(3104, 3119));
    add({207, 208, 295, 432, 3120});  // messages and questions
    add(Range(305, 310));
    add(Range(3121, 3127));  // weekday tabs
    add(Range(400, 404));    // transfer status
    add(Range(410, 417));
    add({420, 421});
    add({430, 431, 500});      // file filters, count pane
    add(Range(59137, 59139));  // lock-key panes of the status bar
    add({110, 57344});         // document template, title
    return ids;
}

// The values allowed for text 131; the test of the further editions looks its firm up here.
const std::set<std::string> kFirms = {"ZARNU",   "LUMBA",  "DUMESKA", "BORVANIS",
                                      "GRIMOLA", "HOSTRA", "JARDENO", "OSKAPIR"};
// The values allowed for text 134, and for 132 by the two countries the tests name.
const std::set<std::string> kCountries = {"NON", "GER", "DUT", "UK",   "ITA", "DAN",
                                          "SPA", "SW",  "FRA", "PORT", "TCH", "GER_G"};
// The values allowed for text 133.
const std::set<std::string> kTypes = {"K600", "K610", "K620", "KV600", "KV610", "KV620", "KV605", "KV590"};

// Digits alone: an empty text, a sign or a blank fails. The size of the number is not limited, so
// a caller that needs a range must test it separately.
bool IsDecimal(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// What differs between the two editions: the expected texts 150 (cfg) and 151 (pb), which are
// opposite flags, and the title, expected both as text 57344 and as the first field of text 110.
struct Edition {
    const char* library;
    const char* cfg;
    const char* pb;
    const char* title;
};

}  // namespace

TEST(ResourceContract, EditionLibrariesHoldEveryText) {
    const Edition editions[] = {
        {"Volmer_A.dll", "1", "0", "K600Cf"},
        {"Volmer_B.dll", "0", "1", "K600Pb"},
    };
    for (const auto& e : editions) {
        SCOPED_TRACE(e.library);
        plat::ResourceLibrary res;
        // A library that fails to load ends the whole test, so the editions after it are not
        // tried; the checks below would have no texts to read.
        ASSERT_TRUE(res.load(e.library)) << res.errorText();
        for (unsigned id : TextNumbers()) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(res.hasString(id));
            // Labels may end in a blank for the number behind them; none is blank.
            EXPECT_NE(QString::fromStdString(res.loadString(id)).trimmed(), "");
        }
        // Edition data in the formats the program reads.
        EXPECT_EQ(res.loadString(131), "ZARNU");
        EXPECT_EQ(res.loadString(132), "GER");
        EXPECT_TRUE(kTypes.count(res.loadString(133)));
        EXPECT_TRUE(kCountries.count(res.loadString(134)));
        EXPECT_EQ(res.loadString(130), "2.100");
        EXPECT_EQ(res.loadString(150), e.cfg);
        EXPECT_EQ(res.loadString(151), e.pb);
        EXPECT_TRUE(IsDecimal(res.loadString(160)));
        EXPECT_TRUE(IsDecimal(res.loadString(161)));
        EXPECT_EQ(res.loadString(57344), e.title);

        // The document template: seven fields, the second the document name.
        std::string doc = res.loadString(110);
        // Line feeds separate the fields, so seven fields have six of them; an empty field still
        // counts.
        EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 6);
        EXPECT_EQ(doc.substr(0, doc.find('\n')), e.title);
        // The running pattern: 64 digits 0 and 1, below 100 characters.
        std::string pattern = res.loadString(421);
        EXPECT_EQ(pattern.size(), 64u);
        EXPECT_EQ(pattern.find_first_not_of("01"), std::string::npos);
        // The count pane takes the count at its first "0", within 100 characters.
        std::string pane = res.loadString(500);
        // Must stop the test here: without a "0", find gives npos, and npos + 3 wraps round to 2,
        // which would pass the limit below.
        ASSERT_NE(pane.find('0'), std::string::npos);
        // The last position that passes is 96, since 96 + 3 = 99.
        EXPECT_LT(pane.find('0') + 3, 100u);
        // Dial-filter labels are followed by their number.
        EXPECT_EQ(res.loadString(270).back(), ' ');
        EXPECT_EQ(res.loadString(271).back(), ' ');
    }
}

// Goes backwards from the loaded texts to their source: each text is turned from code page 1252
// into Unicode, escaped again as in strings.tsv and searched for there. A character that was
// replaced on the way into the bundle no longer matches.
TEST(ResourceContract, TextsAreInTheCodePage) {
    // Every text of the bundle converts to code page 1252 without loss.
    plat::ResourceLibrary res;
    ASSERT_TRUE(res.load("Volmer_A.dll")) << res.errorText();
    std::vector<uint8_t> raw;
    ASSERT_TRUE(res.readFile("strings.tsv", raw));
    QString source = QString::fromUtf8(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
    for (const auto& [id, text] : res.strings()) {
        SCOPED_TRACE(id);
        // The backslash has to be escaped before the line feed and the tab. In the other order the
        // backslash just written for a line feed would be doubled, and a text with a line break
        // would not be found.
        QString back = plat::cp1252ToQString(text);
        // Escapes aside, the converted text appears in the source as it stands.
        back.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t");
        // Number, tab and closing line feed belong to the search, so a text that was cut short
        // fails although its beginning stands in the source.
        EXPECT_TRUE(source.contains(QString::number(id) + "\t" + back + "\n")) << text;
    }
    // One text checked byte by byte: 0xF6 is the single code page 1252 byte of the o with
    // diaeresis, where UTF-8 would have two bytes. The hex escape ends before the g, which is no
    // hex digit.
    EXPECT_EQ(res.loadString(246), "verz\xF6gert");
}

TEST(ResourceContract, FurtherEditionsComeFromTheSameSources) {
    // The expected firm (text 131) and country (text 132) of an edition, and whether text 150
    // exists in it at all.
    struct Case {
        const char* library;
        const char* oem;
        const char* country;
        bool hasCfg;
    };
    const Case cases[] = {
        {"VolmerTest_Lumba.dll", "LUMBA", "ITA", false},
        {"VolmerTest_Grimola.dll", "GRIMOLA", "GER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        plat::ResourceLibrary res;
        ASSERT_TRUE(res.load(c.library)) << res.errorText();
        EXPECT_EQ(res.loadString(131), c.oem);
        EXPECT_EQ(res.loadString(132), c.country);
        EXPECT_TRUE(kFirms.count(res.loadString(131)));
        // Compared as two truth values, so a text 150 that is present where the edition should
        // have none fails as well.
        EXPECT_EQ(res.hasString(150), c.hasCfg);
        for (unsigned id : TextNumbers()) EXPECT_TRUE(res.hasString(id)) << id;
    }
}

TEST(ResourceContract, MacroEditorLibraryHoldsItsTexts) {
    plat::ResourceLibrary res;
    ASSERT_TRUE(res.load("Kestrum.dll")) << res.errorText();
    for (unsigned id : {4354u, 4355u, 4356u}) {
        SCOPED_TRACE(id);
        EXPECT_NE(QString::fromStdString(res.loadString(id)).trimmed(), "");
    }
    // The name given to a macro without one stays within the telephone's name
    // characters: letters only.
    std::string name = res.loadString(4356);
    // An empty name would pass this search too; the loop above has already reported it, since 4356
    // is among its numbers.
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // The edition libraries' texts are not the macro editor's.
    EXPECT_FALSE(res.hasString(57344));
}

namespace {

// Tells whether a control is of the widget class that a kind of the table stands for. Two kinds
// are wider than one class: "text" accepts an edit field or a label, "static" a label or a group
// box. A new kind in the table needs a line here, or each control of that kind fails.
bool HasKind(QWidget* w, const std::string& kind) {
    if (kind == "edit") return qobject_cast<QLineEdit*>(w);
    if (kind == "text") return qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w);
    if (kind == "static") return qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w);
    if (kind == "frame") return qobject_cast<QGroupBox*>(w);
    if (kind == "combo") return qobject_cast<QComboBox*>(w);
    if (kind == "check") return qobject_cast<QCheckBox*>(w);
    if (kind == "button") return qobject_cast<QPushButton*>(w);
    if (kind == "slider") return qobject_cast<QSlider*>(w);
    // dynamic_cast works for a class with virtual methods even if it does not declare Q_OBJECT,
    // which qobject_cast would demand.
    if (kind == "list") return dynamic_cast<CListCtrl_RepBar*>(w);
    if (kind == "listbox") return qobject_cast<QListWidget*>(w);
    if (kind == "tabs") return qobject_cast<QTabBar*>(w);
    if (kind == "progress") return qobject_cast<QProgressBar*>(w);
    if (kind == "datetime") return qobject_cast<QDateTimeEdit*>(w);
    // The class of a placeholder does not matter, but it has to be hidden. isHidden() is the right
    // question here: isVisible() is false for all children of a dialog that was never shown.
    if (kind == "place") return w->isHidden();
    // Does not end the test; the false that follows makes the caller's check fail too, which adds
    // the control and its class to the report.
    ADD_FAILURE() << "unknown kind " << kind;
    return false;
}

// The controls placed on the template itself, in template order.
std::vector<QWidget*> Children(const QWidget* root) {
    // Direct children only: the widgets that Qt builds inside a control, such as the edit field of
    // an editable combo box, would otherwise be tested as controls of the template.
    const QList<QWidget*> list = root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return {list.begin(), list.end()};
}

std::vector<unsigned> BundleTemplates(const plat::ResourceLibrary& res) {
    std::vector<unsigned> ids;
    const QStringList files = QDir(QString::fromStdString(res.root()) + "/dialogs").entryList({"*.ui"}, QDir::Files);
    // Cuts off ".ui", so "1210.ui" gives 1210. A name that is no number gives 0 and so shows up as
    // a surplus template in the comparison.
    for (const QString& f : files) ids.push_back(f.chopped(3).toUInt());
    // The folder lists names as text, with "1210" before "130"; the comparison with the table
    // needs them in numeric order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string Name(const QWidget* w) {
    return w->objectName().toStdString();
}

// A text that the widget shows in full, with a reason when it does not.
std::string CutText(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        // A wrapping label can always break its lines, so its height at the present width is what
        // counts.
        if (l->wordWrap())
            return l->heightForWidth(l->width()) <= l->height() ? std::string() : "wrapped text too high";
        return fm.horizontalAdvance(l->text()) <= l->contentsRect().width() ? std::string() : "text too wide";
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The size hint already includes the indicator and its gap, so no allowance is added,
        // unlike for the buttons and titles below.
        QSize hint = w->sizeHint();
        return hint.width() <= w->width() && hint.height() <= w->height() ? std::string() : "text too wide";
    }
    // A text 60 pixels wide needs a button of at least 76. An ampersand that marks a shortcut is
    // measured with the text though it is not drawn, which makes the check slightly stricter. The
    // height may fall 4 pixels short of the hint.
    if (auto* b = qobject_cast<QPushButton*>(w))
        return fm.horizontalAdvance(b->text()) + 16 <= b->width() && b->sizeHint().height() <= b->height() + 4
                   ? std::string()
                   : "button text too wide";
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return fm.horizontalAdvance(g->title()) + 20 <= g->width() ? std::string() : "title too wide";
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The widest item decides, not the current one: with an item of 84 pixels the box must be
        // at least 120 wide. An empty box needs just the 36.
        int widest = 0;
        for (int i = 0; i < c->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
        return widest + 36 <= c->width() ? std::string() : "item too wide";
    }
    // An edit field scrolls sideways, so its width is not judged; the height may be 2 pixels below
    // the hint.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
        return w->sizeHint().height() <= w->height() + 2 ? std::string() : "too low for its text";
    return {};
}

}  // namespace

TEST_F(BundleTest, EveryTemplateHoldsTheControlsOfTheTable) {
    const auto contract = ReadContract();
    for (const char* library : {"Volmer_A.dll", "Volmer_B.dll", "Kestrum.dll"}) {
        SCOPED_TRACE(library);
        plat::ResourceLibrary res;
        Use(res, library);
        for (const auto& t : contract) {
            // Entries of the bundle "Volmer" are checked against Volmer_B.dll as well as against
            // the file that BundleFile names, because both editions must hold the same controls.
            // Other entries are skipped unless the library is theirs.
            if (BundleFile(t.bundle) != std::string(library) &&
                !(t.bundle == "Volmer" && std::string(library) == "Volmer_B.dll"))
                continue;
            SCOPED_TRACE("template " + std::to_string(t.id));
            auto root = LoadTemplate(t.id);
            // Without a root nothing below can be asked; the loop goes on with the next template.
            if (!root) continue;
            EXPECT_EQ(Name(root.get()), "id_" + std::to_string(t.id));
            // A page must not be a dialog and anything else must be one; comparing the two truth
            // values checks both directions.
            EXPECT_EQ(qobject_cast<QDialog*>(root.get()) == nullptr, t.page);
            EXPECT_FALSE(root->windowTitle().isEmpty());
            for (const auto& c : t.controls) {
                SCOPED_TRACE("control " + std::to_string(c.id));
                QWidget* w = plat::ui::controlById(root.get(), c.id);
                // Stands in the test body itself, so one missing control ends the whole test, for
                // the remaining templates and libraries too. The next line dereferences w.
                ASSERT_TRUE(w);
                EXPECT_TRUE(HasKind(w, c.kind)) << c.kind << " expected, is " << w->metaObject()->className();
                // A negative number means that the table says nothing about the items; 0 is a real
                // expectation, an empty combo box.
                if (c.items >= 0) {
                    auto* combo = qobject_cast<QComboBox*>(w);
                    ASSERT_TRUE(combo);
                    EXPECT_EQ(combo->count(), c.items);
                }
            }
            // An exclusive group per list of radios, holding exactly those.
            auto checkGroup = [&](int first, size_t count, const std::vector<int>* ids) {
                SCOPED_TRACE("radio group " + std::to_string(first));
                auto* radio = plat::ui::controlAs<QRadioButton>(root.get(), first);
                ASSERT_TRUE(radio);
                QButtonGroup* group = radio->group();
                ASSERT_TRUE(group);
                EXPECT_EQ(group->objectName().toStdString(), "group_" + std::to_string(first));
                EXPECT_TRUE(group->exclusive());
                EXPECT_EQ(group->buttons().size(), qsizetype(count));
                if (!ids) return;
                for (int id : *ids) {
                    auto* r = plat::ui::controlAs<QRadioButton>(root.get(), id);
                    ASSERT_TRUE(r) << id;
                    EXPECT_EQ(r->group(), group) << id;
                }
            };
            // The list must not be empty: its first id names the group.
            for (const auto& ids : t.radios) checkGroup(ids.front(), ids.size(), &ids);
            for (const auto& [first, count] : t.radioCounts) checkGroup(first, size_t(count), nullptr);
            // A group starts hidden and its first control holds the others.
            for (const auto& ids : t.groups) {
                SCOPED_TRACE("group " + std::to_string(ids.front()));
                QWidget* anchor = plat::ui::controlById(root.get(), ids.front());
                ASSERT_TRUE(anchor);
                // The anchor is in the list itself and passes, as a rectangle contains itself.
                // Geometries are relative to the parent, so the comparison holds for controls with
                // the same parent.
                for (int id : ids) {
                    QWidget* w = plat::ui::controlById(root.get(), id);
                    ASSERT_TRUE(w) << id;
                    EXPECT_TRUE(w->isHidden()) << id;
                    EXPECT_TRUE(anchor->geometry().contains(w->geometry())) << id;
                }
            }
            for (int id : t.absent) EXPECT_FALSE(plat::ui::controlById(root.get(), id)) << id;
        }
    }
}

TEST_F(BundleTest, TemplatesFollowTheContractRules) {
    const auto contract = ReadContract();
    for (const char* library : {"Volmer_A.dll", "Kestrum.dll"}) {
        SCOPED_TRACE(library);
        plat::ResourceLibrary res;
        Use(res, library);
        // The bundle holds every template of the table and no other.
        std::vector<unsigned> listed;
        for (const auto& t : contract)
            if (BundleFile(t.bundle) == std::string(library)) listed.push_back(t.id);
        // Both lists are compared sorted and with duplicates kept, so a missing, a surplus and a
        // doubly listed template all fail.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(BundleTemplates(res), listed);

        for (unsigned id : listed) {
            SCOPED_TRACE("template " + std::to_string(id));
            auto root = LoadTemplate(id);
            if (!root) continue;
            const auto& spec = FindTemplate(contract, id);
            // True for a pair that the table allows to overlap, in either order. An id that is not
            // on the template gives null and matches nothing, since a and b are existing controls.
            auto samePlace = [&](QWidget* a, QWidget* b) {
                for (auto [x, y] : spec.samePlace) {
                    QWidget* wx = plat::ui::controlById(root.get(), x);
                    QWidget* wy = plat::ui::controlById(root.get(), y);
                    if ((a == wx && b == wy) || (a == wy && b == wx)) return true;
                }
                return false;
            };
            std::set<int> ids;
            // Built from the size alone because the children's coordinates start at 0, 0 of the
            // template. A control that ends exactly on the edge still lies inside.
            const QRect area(QPoint(0, 0), root->size());
            std::vector<QWidget*> shown;
            for (QWidget* w : Children(root.get())) {
                SCOPED_TRACE(Name(w));
                int cid = plat::ui::controlId(w);
                if (w->objectName().startsWith("id_")) {
                    EXPECT_GT(cid, 0);
                    // insert reports false for a number already in the set, which is how a
                    // repeated id is noticed.
                    EXPECT_TRUE(ids.insert(cid).second) << "id twice";
                }
                if (auto* r = qobject_cast<QRadioButton*>(w)) {
                    // Named after the lowest id of the group.
                    ASSERT_TRUE(r->group());
                    // The order of the buttons in the group is not relied on: the search starts
                    // with this button's id and takes the smallest. For ids 1722, 1721 and 1723
                    // the name must be group_1721.
                    int first = cid;
                    for (auto* b : r->group()->buttons()) first = std::min(first, plat::ui::controlId(b));
                    EXPECT_EQ(r->group()->objectName().toStdString(), "group_" + std::to_string(first));
                }
                // Done before hidden controls are skipped, as their texts must fit too once they
                // are shown.
                EXPECT_EQ(CutText(w), "");
                // Hidden controls are left out of the area and overlap checks, because they may
                // lie over others until they are shown.
                if (w->isHidden()) continue;
                EXPECT_TRUE(area.contains(w->geometry())) << "outside the template";
                shown.push_back(w);
            }
            // No visible control covers another; a frame holds a control whole or not at all.
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    // With j starting after i, each pair is looked at once. Controls that merely
                    // touch do not intersect: one ending at pixel 9 and the next starting at 10
                    // pass.
                    QWidget* a = shown[i];
                    QWidget* b = shown[j];
                    QRect ra = a->geometry(), rb = b->geometry();
                    if (!ra.intersects(rb) || samePlace(a, b)) continue;
                    bool frameA = qobject_cast<QGroupBox*>(a), frameB = qobject_cast<QGroupBox*>(b);
                    // Either of the two may be the frame, and a frame wholly inside another is
                    // held as well; one that sticks out over the border is not.
                    bool held = (frameA && ra.contains(rb)) || (frameB && rb.contains(ra));
                    EXPECT_TRUE(held) << Name(a) << " and " << Name(b) << " overlap";
                }
        }
    }
}

TEST_F(BundleTest, KeyDialogFitsEveryGroupBesideTheKindFrame) {
    const auto contract = ReadContract();
    const auto& spec = FindTemplate(contract, 1700);
    plat::ResourceLibrary res;
    Use(res, "Volmer_A.dll");
    auto root = LoadTemplate(1700);
    ASSERT_TRUE(root);
    const KeyDialogLayout k = KeyLayout(root.get(), spec);
    ASSERT_FALSE(k.size.isEmpty());
    // Origin plus height is the first row below the group, while QRect::bottom() is the last row
    // inside the frame, hence the + 1. A frame from row 10 with height 100 has bottom 109, and a
    // group may reach up to 110.
    for (const auto& ids : spec.groups)
        EXPECT_LE(k.origin.y() + plat::ui::controlById(root.get(), ids.front())->height(), k.frame.bottom() + 1)
            << ids.front();
    // The measure is the size that KeyLayout worked out, not the size of the template.
    const QRect dialog(QPoint(0, 0), k.size);
    for (int id : {1, 2, 1711, 1720})
        EXPECT_TRUE(dialog.contains(plat::ui::controlById(root.get(), id)->geometry())) << id;
    // Every kind radio sits inside the frame.
    for (int id = 1721; id <= 1738; ++id)
        EXPECT_TRUE(k.frame.contains(plat::ui::controlById(root.get(), id)->geometry())) << id;
}

TEST_F(BundleTest, MsnNameLabelHoldsOneLengthDigit) {
    // The MSN dialog writes the name length where its label says 5.
    plat::ResourceLibrary res;
    Use(res, "Volmer_A.dll");
    auto root = LoadTemplate(1210);
    ASSERT_TRUE(root);
    auto* label = plat::ui::controlAs<QLabel>(root.get(), 1230);
    ASSERT_TRUE(label);
    // Exactly one: with none the length would have no place, and with two it would be unclear
    // which digit stands for it.
    EXPECT_EQ(label->text().count('5'), 1);
}

TEST_F(BundleTest, MenusAndToolBarCarryTheFrameCommands) {
    plat::ResourceLibrary res;
    Use(res, "Volmer_A.dll");
    // Uses EXPECT because an ASSERT returns without a value and does not compile in a lambda that
    // returns a string.
    auto readText = [&](const std::string& path) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(res.readFile(path, bytes)) << path;
        return std::string(bytes.begin(), bytes.end());
    };
    std::vector<plat::ui::MenuEntry> menu;
    std::string error;
    ASSERT_TRUE(plat::ui::parseMenu(readText("menus/110.menu"), menu, error)) << error;
    // Filled from the menu before the tool bar is read, since the buttons are checked against it
    // further down.
    std::set<unsigned> commands;
    for (const auto& e : menu) {
        // Entries of other kinds are passed over; each command may occur once in the whole menu.
        if (e.kind == plat::ui::MenuEntry::Item) {
            EXPECT_TRUE(commands.insert(e.command).second) << e.command;
        }
    }
    for (unsigned id : {2501u, 2502u, 2503u, 2504u, 2510u, 3103u, 2511u, 3100u, 3101u, 3102u, 5508u, 5506u, 57600u,
                        57601u, 57607u, 57664u, 2500u})
        EXPECT_TRUE(commands.count(id)) << id;

    // The context menu of the phone-book page: its first pop-up carries the page's commands.
    std::unique_ptr<QMenu> context(plat::ui::loadMenu(3002, {}));
    ASSERT_TRUE(context);
    ASSERT_FALSE(context->actions().isEmpty());
    // Null if the first entry is a plain command or a separator instead of a pop-up.
    QMenu* first = context->actions().front()->menu();
    ASSERT_TRUE(first);
    for (unsigned id : {3100u, 3101u, 3102u, 5508u, 5506u}) EXPECT_TRUE(plat::ui::findCommand(first, id)) << id;

    // Every button has an image of the strip and a menu entry of the same command.
    std::vector<plat::ui::ToolBarEntry> bar;
    ASSERT_TRUE(plat::ui::parseToolBar(readText("toolbars/110.toolbar"), bar, error)) << error;
    QPixmap strip = plat::ui::loadBitmap(110);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.height(), 15);
    EXPECT_EQ(strip.width() % 16, 0);
    std::set<int> images;
    for (const auto& b : bar) {
        if (b.separator) continue;
        // Images are counted from 0: a strip 160 pixels wide holds ten, so 9 is the highest number
        // allowed.
        EXPECT_LT(b.image, strip.width() / 16) << b.command;
        EXPECT_TRUE(images.insert(b.image).second) << b.command;
        EXPECT_TRUE(commands.count(b.command)) << b.command;
    }
    QToolBar toolBar;
    EXPECT_TRUE(plat::ui::loadToolBar(110, &toolBar, {}));
    EXPECT_FALSE(plat::ui::loadIcon(110).isNull());
}

TEST_F(BundleTest, TelephonePicturesAreTransparentByTheKeyColour) {
    plat::ResourceLibrary res;
    Use(res, "Kestrum.dll");
    // Loaded once and held against each picture, so its controls have to clear the widest of them.
    auto editor = LoadTemplate(101);
    ASSERT_TRUE(editor);
    const QRgb key = qRgb(255, 0, 255);
    for (unsigned id : {105u, 129u, 130u, 131u, 135u}) {
        SCOPED_TRACE(id);
        // In this format each pixel reads back with full alpha, as qRgb builds it, so a plain
        // comparison with the key works.
        QImage img = plat::ui::loadBitmap(id).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        // Two opposite corners prove that the key colour surrounds the telephone, with or without
        // the module at the right.
        EXPECT_EQ(img.pixel(0, 0), key);
        EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), key);
        // No blended pixel near the key colour, which would show as a pink seam.
        int telephone = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QRgb c = img.pixel(x, y);
                if (c == key) continue;
                ++telephone;
                // Catches mixtures of the key with the body: half of each, from (255, 0, 255) and
                // (214, 216, 220), is about (234, 108, 237) and lies within these limits. The
                // exact key was skipped above.
                bool nearKey = qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 120;
                EXPECT_FALSE(nearKey) << x << "," << y;
                // One seam can have thousands of such pixels; the test ends at the first instead
                // of reporting them all.
                if (nearKey) return;
            }
        // More than half must be telephone, so an almost empty picture fails. For 250 x 380 that
        // is over 47500 of 95000 pixels.
        EXPECT_GT(telephone, img.width() * img.height() / 2);
        // The picture is drawn at 0, 0: the editor's controls lie beside it.
        for (QWidget* w : Children(editor.get())) EXPECT_GE(w->geometry().left(), img.width()) << Name(w);
    }
}

TEST_F(BundleTest, KeyMapsMatchTheirPictures) {
    // The macro editor's key maps lie in the program directory; their hit
    // rectangles are keys of the picture of the same telephone.
    struct Case {
        const char* map;
        unsigned picture;
        // Keys expected in the map: 12 on the dial pad, 3 below it, the programmable ones and 24
        // on the module. KV600 has 12 + 3 + 7 = 22, with the module 46; KV605 has 15 + 2 * 10 =
        // 35.
        int keys;
    };
    const Case cases[] = {
        {"KV600.map", 129, 22},     {"KV600R900.map", 105, 46}, {"KV620.map", 131, 29},
        {"KV620R900.map", 130, 53}, {"KV605.map", 135, 35},
    };
    plat::ResourceLibrary res;
    Use(res, "Kestrum.dll");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        QImage img = plat::ui::loadBitmap(c.picture).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        std::vector<QRect> rects;
        std::set<std::string> names;
        int digits = 0;
        // Tries each value the one code byte can hold. Codes without an entry are skipped here;
        // the count at the end reveals a lost key.
        for (int k = 0; k < 256; ++k) {
            uint8_t e[68];
            // The entry name is the code in upper-case hex without leading zeros, so 171 is read
            // from "Key AB".
            if (!plat::GetPrivateProfileStruct("PhoneKeys", "Key " + QString::number(k, 16).toUpper().toStdString(), e,
                                               sizeof e, c.map))
                continue;
            SCOPED_TRACE(k);
            auto int32 = [&](int at) {
                // Puts four bytes together, lowest first: 2C 01 00 00 gives 300. The top byte is
                // shifted as unsigned, because from 0x80 on the shift would overflow an int;
                // negative values still come back as such.
                return int32_t(e[at] | e[at + 1] << 8 | e[at + 2] << 16 | uint32_t(e[at + 3]) << 24);
            };
            // Must hold before the next line, which reads up to the terminating zero and would
            // otherwise run on into the code and the rectangle.
            ASSERT_NE(std::find(e, e + 50, 0), e + 50) << "name not terminated";
            std::string name(reinterpret_cast<const char*>(e));
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(names.insert(name).second) << "name twice: " << name;
            // A code the macro nibbles keep: one nibble 0 to 9, or two from 0xA0 on without 0xF.
            EXPECT_EQ(e[50], k);
            // So 0xAB passes, while 0x0A to 0x9F and 0xAF fail.
            if (k < 10)
                ++digits;
            else
                EXPECT_TRUE(k >= 0xA0 && (k & 0x0F) != 0x0F) << "code does not survive the macro format";
            // The map stores the right and bottom edges as the first pixel outside, QRect takes
            // the last one inside. A key stored with 71 and 95 covers columns 71 to 94 and is 24
            // wide.
            QRect r(QPoint(int32(52), int32(56)), QPoint(int32(60) - 1, int32(64) - 1));
            EXPECT_TRUE(img.rect().contains(r));
            EXPECT_NE(img.pixel(r.center()), qRgb(255, 0, 255));
            // Comparing with the rectangles collected so far covers each pair once; a shared pixel
            // would make a click ambiguous.
            for (const QRect& other : rects) EXPECT_FALSE(other.intersects(r));
            rects.push_back(r);
        }
        EXPECT_EQ(digits, 10);
        EXPECT_EQ(int(rects.size()), c.keys);
    }
}
