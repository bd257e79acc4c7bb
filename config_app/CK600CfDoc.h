// The document of the configuration program: the application's current
// configuration with new, open, save, save-as and the save question. It holds
// no data of its own; its modified flag replaces the framework's. Paths and
// texts in code page 1252. User-interface thread only.
#pragma once

#include <string>

class CK600CfApp;

class CK600CfDoc {
public:
    explicit CK600CfDoc(CK600CfApp& app) : m_app(app) {}

    bool OnNewDocument();
    // False when the file is no regular file, too large, locked, cannot be
    // read or holds no configuration (each with a message); the current
    // configuration and its saved copy are then untouched.
    bool OnOpenDocument(const std::string& path);
    // False, with a message, when the file is read-only or could not be
    // written; the document then stays modified.
    bool OnSaveDocument(const std::string& path);
    // The save question when the configuration differs from the saved one;
    // false when the user cancelled it (or a save failed).
    bool SaveModified();
    bool IsModified() const { return m_bModified != 0; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified ? 1 : 0; }

    // Framework steps of the commands: a file dialog where needed, then the
    // operations above, the path and the title.
    bool DoFileSave();
    bool DoSave(const std::string& path, bool replace = true);
    bool OpenDocumentFile(const std::string& path);
    bool NewDocumentFile();

    // A received configuration counts as changed until it is saved.
    void SetReceived() { m_bReceived = true; }

    const std::string& GetPathName() const { return m_strPathName; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title);
    void SetPathName(const std::string& path);
    // "Name (*.x)|*.x|Alle Dateien (*.*)|*.*||" and "x" from string 110.
    std::string FileFilter() const;
    std::string DefaultExt() const;

    int m_bModified = 0;

private:
    void T(const std::string& text) const;
    // The view shows a new or opened configuration and the saved copy takes
    // what its pages store.
    void ShowNewData();
    CK600CfApp& m_app;
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bReceived = false;
};
