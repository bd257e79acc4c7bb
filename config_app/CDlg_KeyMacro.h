// The key-macro editor: the macro of a MACRO key composed by clicks on a
// picture of the telephone or by key names from a list, shown as a list of key
// names and as the nibbles it fills. Template 101 and the pictures come from
// the current resource source (the editor's own library while it runs), the
// key maps from the program directory. Modal; user-interface thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <string>
#include <vector>

#include "CEdit_Filter.h"
#include "KeyMacro.h"
#include "TemplateDialog.h"

class QPainter;

// A picture drawn as it is or with one colour left out.
class CBitmap_Trans {
public:
    bool Load(unsigned id);
    bool IsNull() const { return pixmap_.isNull(); }
    int Width() const { return pixmap_.width(); }
    int Height() const { return pixmap_.height(); }
    virtual ~CBitmap_Trans() = default;
    virtual void Draw(QPainter& dc, int x, int y);
    virtual void DrawTransparent(QPainter& dc, int x, int y, QColor key);

    int m_nLastX = 0;
    int m_nLastY = 0;

private:
    QPixmap pixmap_;
    QPixmap cutOut_;  // the picture without the key colour
    QColor cutOutKey_;
};

// What the key dialog hands over and takes back.
struct KeyMacroRecord {
    std::string name;
    int maxNameLength = 20;
    keymacro::MacroBytes codes{};
};

class CDlg_KeyMacro : public plat::ui::TemplateDialog {
public:
    static constexpr unsigned IDD = 101;
    enum : int {
        IDC_KEYLIST = 1000,
        IDC_NAME = 1004,
        IDC_MACROLIST = 1007,
        IDC_POS_X = 1010,
        IDC_POS_Y = 1011,
        IDC_PROGRESS = 1023,
        IDC_HELP = 1006,  // the help of the macro editor
        IDC_INFO = 1022,  // what a macro holds
    };
    enum : unsigned { IDS_HALF_LEFT = 4354, IDS_FULL = 4355, IDS_NONAME = 4356 };

    CDlg_KeyMacro(int selector, const std::string& appDir, QWidget* parent = nullptr);

    void SetMacro(const KeyMacroRecord& macro);
    void GetMacro(KeyMacroRecord& macro) const;

    bool OnInitDialog() override;
    void OnOK() override;

    // Appends the key under the point of the client area (nothing outside the
    // keys); the selected key list item; removes the selected macro item.
    void AddKeyAt(int x, int y);
    void OnDblclkKeyList();
    void OnDblclkMacroList();
    // The codes of the macro list in order.
    std::vector<int> MacroListCodes() const;
    int NibblesUsed() const { return m_nUsed; }
    const std::vector<keymacro::PhoneKeyEntry>& KeyTable() const { return m_Keys; }
    const CBitmap_Trans& Picture() const { return m_Bitmap; }

protected:
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // False (with the message) when the key no longer fits.
    bool AddEntry(const keymacro::PhoneKeyEntry& entry, int& used);
    void BuildMacro();
    void LoadMacro();

    std::string m_strName;
    std::string m_strAppDir;
    std::string m_strResultName;
    int m_nMaxNameLength = 20;
    keymacro::MacroBytes m_Codes{};
    std::string m_strKeyMapPath;
    std::string m_strPosY;
    std::string m_strPosX;
    int m_nSelector;
    int m_nUsed = 0;
    CBitmap_Trans m_Bitmap;
    std::vector<keymacro::PhoneKeyEntry> m_Keys;
    CEdit_Name m_editName;
};
