#include "CK600CfDoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "CData_All.h"
#include "CData_FileExRam.h"
#include "CK600CfApp.h"
#include "CK600CfView.h"
#include "CMainFrame.h"
#include "Cp1252.h"
#include "ResourceLibrary.h"
#include "Trace.h"
#include "UiServices.h"
#include "UserFile.h"

using namespace plat::ui;

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the bytes hold a section that a configuration writes; a file of
// another kind must not open as a default configuration. Lines end at CR and
// at LF, as the reader ends them.
bool HoldsConfiguration(const std::string& bytes) {
    CData_All probe;
    const std::string names[] = {probe.m_Version.GetSectionName(), probe.m_AllCfg.m_Basic.GetSectionName(),
                                 probe.m_AllDialName.m_DialNameBasic.GetSectionName()};
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (line.size() < 3 || line.front() != '[' || line.back() != ']') continue;
        const std::string_view section = line.substr(1, line.size() - 2);
        for (const std::string& n : names)
            if (section == n) return true;
        if (section.rfind("DialName_", 0) == 0) return true;
    }
    return false;
}

// "Die Datei <path> <what>" in code page 1252; what is UTF-8.
std::string FileMessage(const std::string& path, const char* what) {
    return plat::Utf8ToCp1252("Die Datei ") + path + plat::Utf8ToCp1252(what);
}

// The message for a file that the pre-check refused.
std::string RefusalText(const std::string& path, plat::UserFileError e) {
    switch (e) {
        case plat::UserFileError::NotRegular:
            return FileMessage(path, " ist keine gewöhnliche Datei und kann nicht geöffnet werden.");
        case plat::UserFileError::TooLarge:
            return FileMessage(path, " ist zu groß für eine Konfiguration.");
        case plat::UserFileError::Locked:
            return FileMessage(path, " wird von einem anderen Programm benutzt und kann nicht gelesen werden.");
        case plat::UserFileError::Unreadable:
            return FileMessage(path, " kann nicht gelesen werden.");
        default:
            return FileMessage(path, " kann nicht geöffnet werden.");
    }
}

// True when a save must not replace the file: it exists and is read-only
// (no write bit at all, which counts for root too, or no write access).
bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

void CK600CfDoc::T(const std::string& text) const {
    TraceLine("Doc", text);
}

void CK600CfDoc::SetTitle(const std::string& title) {
    m_strTitle = title;
    m_app.UpdateFrameTitle();
}

void CK600CfDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    SetTitle(BaseName(path));
}

std::string CK600CfDoc::DefaultExt() const {
    std::string ext = CK600CfApp::StringField(110, 4);
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    return ext;
}

std::string CK600CfDoc::FileFilter() const {
    const std::string name = CK600CfApp::StringField(110, 3);
    const std::string ext = DefaultExt();
    std::string filter;
    if (!name.empty() && !ext.empty()) filter = name + "|*." + ext + "|";
    return filter + "Alle Dateien (*.*)|*.*||";
}

bool CK600CfDoc::OnNewDocument() {
    T("OnNewDocument()");
    CData_All fresh;
    *m_app.m_pDataCur = fresh;
    m_app.m_pDataCur->SetGVoxBox();
    m_app.m_pDataCur->SetKeyDefaults();
    *m_app.m_pDataSaved = *m_app.m_pDataCur;
    m_app.DerivatLoad();
    m_app.DerivatToProperties(m_app.m_pDataCur->m_Version.PhoneType);
    m_strPathName.clear();
    m_bReceived = false;
    SetModifiedFlag(false);
    SetTitle(m_app.GetDocName());
    return true;
}

bool CK600CfDoc::OnOpenDocument(const std::string& path) {
    T("OnOpenDocument(" + path + ")");
    QWidget* owner = m_app.m_pMainFrame;
    auto refuse = [&](const std::string& text) {
        MessageBox(owner, text, {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    // What is not a regular file, too large or locked is refused before a
    // byte is read; the pre-check reads no more than the reader would.
    plat::UserFileOptions options;
    options.maxBytes = CData_FileExRam::MAX_FILE_SIZE;
    options.lockShared = true;
    std::string bytes;
    const plat::UserFileError e = plat::readUserFile(path, &bytes, options);
    if (e != plat::UserFileError::None) {
        T(std::string("OnOpenDocument() ") + plat::userFileErrorName(e));
        return refuse(RefusalText(path, e));
    }
    if (!HoldsConfiguration(bytes)) return refuse(FileMessage(path, " enthält keine Konfiguration."));
    bytes.clear();

    // The file is read into a configuration of its own, which replaces the
    // current one only when the whole file was read; until then the current
    // configuration, its saved copy and the view stay as they were.
    m_app.DerivatLoad();
    CData::SetFileName(path.c_str());
    auto read = std::make_unique<CData_All>();
    if (read->MoveFile(MOVEFILE_READ, 0) != 1) {
        m_app.DerivatToProperties(m_app.m_pDataCur->m_Version.PhoneType);
        return refuse(FileMessage(path, " kann nicht gelesen werden."));
    }
    // The flags of the file's own telephone, before the keys are checked.
    m_app.DerivatToProperties(read->m_Version.PhoneType);
    read->Validate();
    *m_app.m_pDataCur = *read;
    *m_app.m_pDataSaved = *m_app.m_pDataCur;
    m_bReceived = false;
    SetModifiedFlag(false);
    return true;
}

bool CK600CfDoc::OnSaveDocument(const std::string& path) {
    T("OnSaveDocument(" + path + ")");
    if (CK600CfView* view = m_app.GetActiveView()) view->MoveDataViewToDoc();
    if (IsReadOnlyFile(path)) {
        MessageBox(m_app.m_pMainFrame, FileMessage(path, " ist schreibgeschützt und wird nicht ersetzt."), {},
                   MB_OK | MB_ICONEXCLAMATION);
        SetModifiedFlag(true);
        return false;
    }
    CData::SetFileName(path.c_str());
    if (m_app.m_pDataCur->MoveFile(MOVEFILE_WRITE, 0) != 1) {
        MessageBox(m_app.m_pMainFrame, FileMessage(path, " konnte nicht geschrieben werden."), {},
                   MB_OK | MB_ICONEXCLAMATION);
        SetModifiedFlag(true);
        return false;
    }
    *m_app.m_pDataSaved = *m_app.m_pDataCur;
    m_bReceived = false;
    SetModifiedFlag(false);
    return true;
}

bool CK600CfDoc::SaveModified() {
    T("SaveModified()");
    if (CK600CfView* view = m_app.GetActiveView()) view->MoveDataViewToDoc();
    SetModifiedFlag(m_bReceived || *m_app.m_pDataCur != *m_app.m_pDataSaved);
    if (!IsModified()) return true;
    const int answer = MessageBox(m_app.m_pMainFrame,
                                  plat::Utf8ToCp1252("Änderungen an ") + m_strTitle + plat::Utf8ToCp1252(" speichern?"),
                                  {}, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) return DoFileSave();
    return true;
}

bool CK600CfDoc::DoFileSave() {
    return DoSave(m_strPathName, m_strPathName.empty());
}

bool CK600CfDoc::DoSave(const std::string& path, bool replace) {
    std::string target = path;
    // Save onto a read-only file: the user may choose another name.
    if (!target.empty() && !replace && IsReadOnlyFile(target)) {
        const int answer = MessageBox(
            m_app.m_pMainFrame, FileMessage(target, " ist schreibgeschützt.\nUnter einem anderen Namen speichern?"), {},
            MB_YESNO | MB_ICONEXCLAMATION);
        if (answer != IDYES) return false;
        replace = true;
    }
    if (target.empty() || replace) {
        FileDialogRequest req;
        req.open = false;
        req.defaultExt = DefaultExt();
        req.fileName = m_strPathName.empty() ? m_strTitle : m_strPathName;
        req.filter = FileFilter();
        req.overwritePrompt = true;
        if (!FileDialog(m_app.m_pMainFrame, req, target) || target.empty()) return false;
    }
    if (!OnSaveDocument(target)) return false;
    SetPathName(target);
    return true;
}

bool CK600CfDoc::OpenDocumentFile(const std::string& path) {
    if (!OnOpenDocument(path)) return false;
    SetPathName(path);
    ShowNewData();
    return true;
}

bool CK600CfDoc::NewDocumentFile() {
    if (!OnNewDocument()) return false;
    ShowNewData();
    return true;
}

void CK600CfDoc::ShowNewData() {
    CK600CfView* view = m_app.GetActiveView();
    if (!view) return;
    view->OnInitialUpdate();
    // The pages bring values out of their range into it on their first store;
    // the saved copy takes what they made of them, so that an untouched
    // document asks no save question.
    view->MoveDataViewToDoc();
    *m_app.m_pDataSaved = *m_app.m_pDataCur;
}
