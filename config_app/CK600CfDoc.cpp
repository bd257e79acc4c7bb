#include "CK600CfDoc.h"

#include <fstream>

#include "CData_All.h"
#include "CK600CfApp.h"
#include "CK600CfView.h"
#include "CMainFrame.h"
#include "Cp1252.h"
#include "ResourceLibrary.h"
#include "Trace.h"
#include "UiServices.h"

using namespace plat::ui;

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the file holds a section that a configuration writes; a file of
// another kind must not open as a default configuration.
bool HoldsConfiguration(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    CData_All probe;
    const std::string names[] = {probe.m_Version.GetSectionName(), probe.m_AllCfg.m_Basic.GetSectionName(),
                                 probe.m_AllDialName.m_DialNameBasic.GetSectionName()};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 3 || line.front() != '[' || line.back() != ']') continue;
        const std::string section = line.substr(1, line.size() - 2);
        for (const std::string& n : names)
            if (section == n) return true;
        if (section.rfind("DialName_", 0) == 0) return true;
    }
    return false;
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
    if (!std::ifstream(path, std::ios::binary)) {
        MessageBox(owner, "Die Datei " + path + plat::Utf8ToCp1252(" kann nicht geöffnet werden."), {},
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!HoldsConfiguration(path)) {
        MessageBox(owner, "Die Datei " + path + plat::Utf8ToCp1252(" enthält keine Konfiguration."), {},
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_app.DerivatLoad();
    CData::SetFileName(path.c_str());
    if (m_app.m_pDataCur->MoveFile(MOVEFILE_READ, 0) != 1) {
        MessageBox(owner, "Die Datei " + path + " kann nicht gelesen werden.", {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The flags of the file's own telephone, before the keys are checked.
    m_app.DerivatToProperties(m_app.m_pDataCur->m_Version.PhoneType);
    m_app.m_pDataCur->Validate();
    *m_app.m_pDataSaved = *m_app.m_pDataCur;
    m_bReceived = false;
    SetModifiedFlag(false);
    return true;
}

bool CK600CfDoc::OnSaveDocument(const std::string& path) {
    T("OnSaveDocument(" + path + ")");
    if (CK600CfView* view = m_app.GetActiveView()) view->MoveDataViewToDoc();
    CData::SetFileName(path.c_str());
    if (m_app.m_pDataCur->MoveFile(MOVEFILE_WRITE, 0) != 1) {
        MessageBox(m_app.m_pMainFrame, "Die Datei " + path + " konnte nicht geschrieben werden.", {},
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
    const int answer = MessageBox(m_app.m_pMainFrame, plat::Utf8ToCp1252("Änderungen an ") + m_strTitle + " speichern?",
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
    if (CK600CfView* view = m_app.GetActiveView()) view->OnInitialUpdate();
    return true;
}

bool CK600CfDoc::NewDocumentFile() {
    if (!OnNewDocument()) return false;
    if (CK600CfView* view = m_app.GetActiveView()) view->OnInitialUpdate();
    return true;
}
