/*
 * Runs a phone-book import as part of storing the dialog. A derived dialog's exchange calls
 * ExchangeCommon, then its own fields, then FinishExchange, which starts DoImport if no field
 * failed. DoImport reads the file, lets the derived Run turn it into entries and replaces the
 * phone book only once there is a non-empty result. Apart from that, ProposeColumns adjusts the
 * number column whenever a different path is entered or chosen.
 */
#include "CDlg_ImportBase.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CAppData.h"
#include "CData_All.h"
#include "CData_DialName.h"
#include "CParse.h"
#include "CfHost.h"
#include "Controls.h"
#include "Cp1252.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UiServices.h"

namespace {
constexpr unsigned STR_FILTER = 430;
constexpr int COLUMNS_MAX = 50;
}  // namespace

CDlg_ImportBase::CDlg_ImportBase(unsigned templateId, const char* traceTag, bool extended, CData_All* pData,
                                 QWidget* parent)
    : TemplateDialog(templateId, parent), m_pData(pData), m_traceTag(traceTag), m_bExtended(extended) {}

// Without the disconnect, editingFinished could call ProposeColumns on an object whose members are
// already destroyed.
CDlg_ImportBase::~CDlg_ImportBase() {
    // The path edit loses the focus while the dialog goes.
    if (auto* path = Item<QLineEdit>(IDC_PATH)) QObject::disconnect(path, nullptr, this, nullptr);
}

bool CDlg_ImportBase::OnInitDialog() {
    TemplateDialog::OnInitDialog();
    plat::ui::OnClicked(this, IDC_BROWSE, [this] { OnBrowse(); });
    // editingFinished fires on Return or loss of focus, so the file is not read at each typed
    // character.
    if (auto* path = Item<QLineEdit>(IDC_PATH))
        QObject::connect(path, &QLineEdit::editingFinished, this, [this] { ProposeColumns(); });
    return true;
}

void CDlg_ImportBase::OnBrowse() {
    plat::ui::FileDialogRequest request;
    request.open = true;
    request.defaultExt = "txt";
    request.filter = plat::loadResString(STR_FILTER);
    request.fileName = plat::ui::GetDlgItemText(this, IDC_PATH);
    std::string path;
    if (plat::ui::FileDialog(this, request, path) && !path.empty()) {
        plat::ui::SetDlgItemText(this, IDC_PATH, path);
        // Setting a line edit's text from code emits no editingFinished, so the proposal is
        // started here.
        ProposeColumns();
    }
}

void CDlg_ImportBase::ProposeColumns() {
    const std::string path = plat::ui::GetDlgItemText(this, IDC_PATH);
    // The path is remembered before the file is read, so an unreadable file is not tried again on
    // each loss of focus, and a column the user corrects afterwards is not overwritten for the
    // same path.
    if (path == m_strProposedFor) return;
    m_strProposedFor = path;
    if (path.empty()) return;
    const ImportFile file = ReadImportFile(path);
    if (file.error != plat::UserFileError::None) return;
    const int column = std::atoi(plat::ui::GetDlgItemText(this, IDC_NUMBER_COLUMN).c_str());
    // atoi gives 0 for an empty or non-numeric field, so such a field, like a column of 0, gets no
    // proposal.
    if (column < 1) return;
    const int firstLine = std::max(1, std::atoi(plat::ui::GetDlgItemText(this, IDC_FIRST_LINE).c_str()));
    const int proposed = ProposeNumberColumn(file, firstLine - 1, column - 1) + 1;
    if (proposed != column) plat::ui::SetDlgItemText(this, IDC_NUMBER_COLUMN, std::to_string(proposed));
}

// numberColumnLow is the lowest number column accepted: 1 where a column is required, 0 where the
// dialog allows none.
void CDlg_ImportBase::ExchangeCommon(plat::ui::DataExchange& dx, int numberColumnLow) {
    dx.Text(IDC_PATH, m_strPath);
    dx.Bind(IDC_PREFIX, m_editPrefix);
    dx.Text(IDC_PREFIX, m_strPrefix, CData_DialName::MSNEXT_MAX);
    dx.Int(IDC_FIRST_LINE, m_nFirstLine);
    dx.Int(IDC_MAX_ENTRIES, m_nMaxEntries, 1, int(CData_AllDialName::CAPACITY));
    dx.Int(IDC_NUMBER_COLUMN, m_nNumberColumn, numberColumnLow, COLUMNS_MAX);
}

ImportCommonOptions CDlg_ImportBase::CommonOptions() const {
    ImportCommonOptions o;
    o.prefix = m_strPrefix;
    o.firstLine = m_nFirstLine - 1;
    // A count, not a position, so it is not shifted like the lines and columns around it. A number
    // column of 0 becomes -1.
    o.maxEntries = m_nMaxEntries;
    o.numberColumn = m_nNumberColumn - 1;
    return o;
}

// Must come last in the derived exchange: the import uses the members, so all of them have to be
// stored and checked by then. Loading the dialog does nothing here.
void CDlg_ImportBase::FinishExchange(plat::ui::DataExchange& dx) {
    if (dx.m_bSaveAndValidate && !dx.Failed()) DoImport(dx);
}

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Why the file cannot be imported, for the user.
std::string ReadFailure(const std::string& path, plat::UserFileError error) {
    using plat::UserFileError;
    // These texts are joined with a path in code page 1252, so the UTF-8 literals are converted
    // piece by piece. The size limit is shifted from bytes to megabytes.
    switch (error) {
        case UserFileError::NotFound:
            return plat::Utf8ToCp1252("Die Datei ") + Quoted(path) + plat::Utf8ToCp1252(" kann nicht geöffnet werden.");
        case UserFileError::NotRegular:
            return Quoted(path) + plat::Utf8ToCp1252(
                                      " ist keine Datei, sondern ein Ordner oder ein Gerät, und kann nicht "
                                      "importiert werden.");
        case UserFileError::TooLarge:
            return plat::Utf8ToCp1252("Die Datei ") + Quoted(path) + plat::Utf8ToCp1252(" ist zu groß (mehr als ") +
                   std::to_string(ImportFile::MAX_BYTES >> 20) + plat::Utf8ToCp1252(" MB) für ein Telefonbuch.");
        case UserFileError::NoAccess:
            return plat::Utf8ToCp1252("Die Datei ") + Quoted(path) +
                   plat::Utf8ToCp1252(" darf nicht gelesen werden (keine Berechtigung).");
        default:
            return plat::Utf8ToCp1252("Die Datei ") + Quoted(path) + plat::Utf8ToCp1252(" kann nicht gelesen werden.");
    }
}

// Only exactly 1 takes the singular, so 0 is worded like the larger counts.
std::string Counted(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The characters as the message shows them: those of the code page as they
// are, others by their code.
std::string ShownChars(const std::string& utf8) {
    std::string out;
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Going through UCS-4 makes a character outside the basic plane one item instead of two
    // surrogates.
    for (char32_t cp : text.toUcs4()) {
        if (!out.empty()) out += ' ';
        const int b = plat::Cp1252FromCodePoint(cp);
        // The test sends control characters to the code form, along with characters that have no
        // code-page byte. U+0416, a Cyrillic letter, is shown as "U+0416".
        if (b >= 0x20) {
            out += char(b);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
            out += code;
        }
    }
    return out;
}

}  // namespace

// The first line is always present; the limit and missing-character lines follow only when they
// apply. With 1 entry and 0 skipped lines it uses the singular for the first and the plural for
// the second.
std::string ImportReportText(const ImportResult& result, int maxEntries) {
    std::string text = Counted(result.entries.size(), plat::Utf8ToCp1252("Eintrag übernommen, "),
                               plat::Utf8ToCp1252("Einträge übernommen, ")) +
                       Counted(size_t(result.stats.skippedLines), plat::Utf8ToCp1252("Zeile übersprungen."),
                               plat::Utf8ToCp1252("Zeilen übersprungen."));
    if (result.stats.limitReached)
        text += "\n" + plat::Utf8ToCp1252("Die Höchstzahl von ") + std::to_string(maxEntries) +
                plat::Utf8ToCp1252(" Einträgen ist erreicht; die weiteren Zeilen wurden nicht gelesen.");
    if (!result.missingChars.empty())
        text += "\n" +
                plat::Utf8ToCp1252("Diese Zeichen gibt es im Telefon nicht; sie wurden in den Namen ausgelassen: ") +
                ShownChars(result.missingChars);
    return text;
}

void CDlg_ImportBase::DoImport(plat::ui::DataExchange& dx) {
    TraceLine(m_traceTag, "DoImport()");
    // A file that cannot be read, or gives no entry, leaves the phone book as it is.
    const ImportFile file = ReadImportFile(m_strPath);
    if (file.error != plat::UserFileError::None) {
        TraceLine(m_traceTag, std::string("DoImport() ") + plat::userFileErrorName(file.error) + ": " + m_strPath);
        // Fail marks the exchange as failed and ties the message to the path field.
        dx.Fail(GetDlgItem(IDC_PATH), ReadFailure(m_strPath, file.error));
        return;
    }
    // Run is const and gets only the file, so the whole result exists before the phone book is
    // touched.
    const ImportResult result = Run(file);
    if (result.entries.empty()) {
        // Separates a file whose lines were all skipped from one that had nothing to read from the
        // first line on, since the user has to correct different settings.
        const std::string why = result.stats.skippedLines > 0
                                    ? " (" + Counted(size_t(result.stats.skippedLines), "Zeile", "Zeilen") +
                                          plat::Utf8ToCp1252(" ohne Name oder Nummer in den gewählten Spalten)")
                                    : plat::Utf8ToCp1252(" (ab der ersten Zeile steht nichts darin)");
        dx.Fail(GetDlgItem(IDC_NUMBER_COLUMN), plat::Utf8ToCp1252("Aus der Datei ") + Quoted(m_strPath) +
                                                   plat::Utf8ToCp1252(" wurde kein Eintrag übernommen") + why +
                                                   plat::Utf8ToCp1252(". Das Telefonbuch bleibt unverändert."));
        return;
    }
    CfHost* host = GetCfHost();
    // Comes before the replacement, so refusing or failing to save earlier changes ends the import
    // with the phone book as it was.
    if (host && !host->SaveModified()) return;
    if (!m_pData || !AppData().m_bPbEdition) return;
    ReplaceDialNames(*m_pData, result.entries);
    // The view is brought up to date only after the data has changed, and before the report is
    // shown over it.
    if (host) host->MoveDataDocToView();
    plat::ui::MessageBox(this, ImportReportText(result, m_nMaxEntries), plat::qStringToCp1252(windowTitle()),
                         plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
}
