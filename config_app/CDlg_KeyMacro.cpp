#include "CDlg_KeyMacro.h"

#include <QBitmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include "CData_Types.h"
#include "Controls.h"
#include "Cp1252.h"
#include "HelpViewer.h"
#include "ResourceLibrary.h"
#include "TemplateLoader.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace {

// The code travels with the item because the visible name cannot replace it: several entries of
// the key map may share one name.
constexpr int ROLE_CODE = Qt::UserRole;

// The cut comes after StrToNameStr, so the limit holds for the converted text: with maxLength 20,
// a converted name of 25 bytes keeps its first 20. A negative maxLength means no limit.
std::string BoundName(std::string_view text, int maxLength) {
    std::string name;
    StrToNameStr(name, text);
    if (maxLength >= 0 && name.size() > size_t(maxLength)) name.resize(size_t(maxLength));
    return name;
}

}  // namespace

bool CBitmap_Trans::Load(unsigned id) {
    pixmap_ = plat::ui::loadBitmap(id);
    // Dropping the cached cut-out makes DrawTransparent build it anew; otherwise it would go on
    // drawing the previous picture.
    cutOut_ = QPixmap();
    return !pixmap_.isNull();
}

void CBitmap_Trans::Draw(QPainter& dc, int x, int y) {
    m_nLastX = x;
    m_nLastY = y;
    dc.drawPixmap(x, y, pixmap_);
}

// The masked copy is built on the first call and again only after Load or with another key colour,
// so repeated paints just draw it. Without a picture only the position is recorded.
void CBitmap_Trans::DrawTransparent(QPainter& dc, int x, int y, QColor key) {
    m_nLastX = x;
    m_nLastY = y;
    if (pixmap_.isNull()) return;
    if (cutOut_.isNull() || cutOutKey_ != key) {
        cutOut_ = pixmap_;
        cutOut_.setMask(pixmap_.createMaskFromColor(key, Qt::MaskInColor));
        cutOutKey_ = key;
    }
    dc.drawPixmap(x, y, cutOut_);
}

CDlg_KeyMacro::CDlg_KeyMacro(int selector, const std::string& appDir, QWidget* parent)
    : TemplateDialog(IDD, parent), m_strAppDir(appDir), m_nSelector(selector) {
    m_Codes.fill(0xFF);
    // Without tracking, Qt reports mouse moves only while a button is held down.
    setMouseTracking(true);
}

void CDlg_KeyMacro::SetMacro(const KeyMacroRecord& macro) {
    m_nMaxNameLength = macro.maxNameLength;
    m_Codes = macro.codes;
    m_strName = BoundName(macro.name, m_nMaxNameLength);
    // An unnamed macro gets the resource text as its result name, while m_strName stays empty and
    // so does the edit field.
    m_strResultName = m_strName.empty() ? plat::loadResString(IDS_NONAME) : m_strName;
}

// The codes follow each edit at once, but the name changes only in OnOK, so how the dialog ended
// matters to the caller.
void CDlg_KeyMacro::GetMacro(KeyMacroRecord& macro) const {
    macro.codes = m_Codes;
    macro.maxNameLength = m_nMaxNameLength;
    macro.name = m_strResultName;
}

void CDlg_KeyMacro::DoDataExchange(plat::ui::DataExchange& dx) {
    dx.Bind(IDC_NAME, m_editName);
    dx.Text(IDC_NAME, m_strName, m_nMaxNameLength);
    dx.Text(IDC_POS_Y, m_strPosY);
    dx.Text(IDC_POS_X, m_strPosX);
}

bool CDlg_KeyMacro::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    auto* progress = Item<QProgressBar>(IDC_PROGRESS);
    if (progress) {
        progress->setRange(0, keymacro::MACRO_NIBBLES);
        progress->setValue(0);
    }
    m_Bitmap.Load(keymacro::PictureId(m_nSelector));
    m_strKeyMapPath = m_strAppDir + keymacro::KeyMapFileName(m_nSelector);
    bool found = false;
    m_Keys = keymacro::LoadKeyMap(m_strKeyMapPath, m_Bitmap.Width(), m_Bitmap.Height(), &found);
    int named = 0;
    if (auto* keys = Item<QListWidget>(IDC_KEYLIST)) {
        keys->clear();
        for (const auto& e : m_Keys)
            if (!e.name.empty()) {
                keys->addItem(plat::cp1252ToQString(e.name));
                ++named;
            }
    }
    // Without its key map the editor has neither a key list nor keys on the
    // picture; the user learns why and where the file belongs.
    if (!found || named == 0) {
        const std::string file = keymacro::KeyMapFileName(m_nSelector);
        // The folder's name comes from the file system, in UTF-8.
        const std::string what =
            found ? "Die Tastenbelegung " + plat::Utf8ToCp1252(m_strKeyMapPath) +
                        plat::Utf8ToCp1252(" enthält keine Tasten.")
                  : "Die Tastenbelegung " + file + " fehlt im Programmordner " + plat::Utf8ToCp1252(m_strAppDir);
        plat::ui::MessageBox(this, what + "\nDie Tastenliste bleibt leer, das Bild ohne Tasten.", {},
                             plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
    }
    plat::ui::OnDblClk(this, IDC_KEYLIST, [this] { OnDblclkKeyList(); });
    plat::ui::OnDblClk(this, IDC_MACROLIST, [this] { OnDblclkMacroList(); });
    plat::ui::OnClicked(this, IDC_HELP, [this] { plat::ui::ShowHelp(this, "K600Cf.html", "makro"); });
    plat::ui::OnClicked(this, IDC_INFO, [this] { plat::ui::ShowHelp(this, "K600Cf.html", "makro-info"); });
    if (!m_strResultName.empty()) LoadMacro();
    if (auto* name = Item<QLineEdit>(IDC_NAME)) name->setMaxLength(m_nMaxNameLength);
    return true;
}

void CDlg_KeyMacro::OnOK() {
    if (!UpdateData(true)) return;
    m_strResultName = BoundName(m_strName, m_nMaxNameLength);
    EndDialog(plat::ui::IDOK);
}

std::vector<int> CDlg_KeyMacro::MacroListCodes() const {
    std::vector<int> codes;
    if (auto* list = Item<QListWidget>(IDC_MACROLIST))
        for (int i = 0; i < list->count(); ++i) codes.push_back(list->item(i)->data(ROLE_CODE).toInt());
    return codes;
}

// The counter belongs to the caller, so several keys can be added in a row before BuildMacro sets
// m_nUsed. It grows only when an item was really appended.
bool CDlg_KeyMacro::AddEntry(const keymacro::PhoneKeyEntry& entry, int& used) {
    if (used >= keymacro::MACRO_NIBBLES) {
        plat::ui::MessageBoxId(this, IDS_FULL, plat::ui::MB_OK | plat::ui::MB_ICONHAND);
        return false;
    }
    // With one nibble left, a one-nibble key still fits but a two-nibble key would be split, so it
    // is refused with its own message.
    if (used == keymacro::MACRO_NIBBLES - 1 && keymacro::NibblesOf(entry.code) == 2) {
        plat::ui::MessageBoxId(this, IDS_HALF_LEFT, plat::ui::MB_OK | plat::ui::MB_ICONHAND);
        return false;
    }
    auto* list = Item<QListWidget>(IDC_MACROLIST);
    if (!list) return false;
    auto* item = new QListWidgetItem(plat::cp1252ToQString(entry.name));
    item->setData(ROLE_CODE, entry.code);
    list->addItem(item);
    used += keymacro::NibblesOf(entry.code);
    return true;
}

// The first named entry that contains the point wins, and the search ends there even when the key
// did not fit.
void CDlg_KeyMacro::AddKeyAt(int x, int y) {
    for (const auto& e : m_Keys) {
        if (e.name.empty() || !e.Contains(x, y)) continue;
        int used = m_nUsed;
        if (AddEntry(e, used)) BuildMacro();
        return;
    }
}

void CDlg_KeyMacro::OnDblclkKeyList() {
    auto* keys = Item<QListWidget>(IDC_KEYLIST);
    if (!keys || !keys->currentItem() || !keys->currentItem()->isSelected()) return;
    const std::string text = plat::qStringToCp1252(keys->currentItem()->text());
    int used = m_nUsed;
    // Appends each entry with the selected name, in table order, until one is refused. With one
    // nibble free and two one-nibble entries of that name, the first is added and the second
    // brings the IDS_FULL message.
    for (const auto& e : m_Keys)
        if (!e.name.empty() && e.name == text && !AddEntry(e, used)) break;
    // Runs even after a refusal, since earlier entries of the same name may already be in the
    // list.
    BuildMacro();
}

void CDlg_KeyMacro::OnDblclkMacroList() {
    auto* list = Item<QListWidget>(IDC_MACROLIST);
    if (!list || !list->currentItem() || !list->currentItem()->isSelected()) return;
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list->takeItem(list->currentRow());
    BuildMacro();
}

// Each change to the macro list has to end here; otherwise m_Codes, m_nUsed and the progress bar
// would no longer match the list.
void CDlg_KeyMacro::BuildMacro() {
    m_Codes = keymacro::Encode(MacroListCodes(), &m_nUsed);
    if (auto* progress = Item<QProgressBar>(IDC_PROGRESS)) progress->setValue(m_nUsed);
}

void CDlg_KeyMacro::LoadMacro() {
    auto* list = Item<QListWidget>(IDC_MACROLIST);
    if (!list) return;
    list->clear();
    for (int index : keymacro::Decode(m_Codes)) {
        // Decode yields positions in m_Keys, not key codes; the code stored with the item comes
        // from the entry.
        const auto& e = m_Keys[size_t(index)];
        auto* item = new QListWidgetItem(plat::cp1252ToQString(e.name));
        item->setData(ROLE_CODE, e.code);
        list->addItem(item);
    }
    // Encoding the list just filled also sets m_nUsed, from which the next added key is counted.
    BuildMacro();
    UpdateData(false);
}

void CDlg_KeyMacro::paintEvent(QPaintEvent* event) {
    TemplateDialog::paintEvent(event);
    if (isMinimized()) return;
    QPainter dc(this);
    // Drawn at the origin so that picture and client coordinates agree: a click at (40, 12) is
    // tested in AddKeyAt as the point (40, 12), without an offset. Magenta is the colour left out.
    m_Bitmap.DrawTransparent(dc, 0, 0, QColor(255, 0, 255));
}

void CDlg_KeyMacro::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) AddKeyAt(event->position().toPoint().x(), event->position().toPoint().y());
    TemplateDialog::mousePressEvent(event);
}

void CDlg_KeyMacro::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_strPosX = std::to_string(p.x());
    m_strPosY = std::to_string(p.y());
    TemplateDialog::mouseMoveEvent(event);
}
