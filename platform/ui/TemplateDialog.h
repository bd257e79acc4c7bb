// Dialogs and property pages built from a template of the current resource
// source: initialisation, data exchange, OK/Cancel and end; pages with the
// activation and deactivation of a property sheet (PropertySheet.h).
// User-interface thread only.
#pragma once

#include <QWidget>

#include "DataExchange.h"
#include "TemplateLoader.h"
#include "WidgetWindow.h"

namespace plat::ui {

// What dialogs and pages share: the template, its controls by id, the exchange.
class TemplateForm {
public:
    explicit TemplateForm(unsigned templateId) : templateId_(templateId) {}
    virtual ~TemplateForm() = default;

    unsigned TemplateId() const { return templateId_; }
    bool IsCreated() const { return created_; }
    QWidget* GetDlgItem(int id) const { return controlById(formWidget(), id); }
    template <class T>
    T* Item(int id) const {
        return controlAs<T>(formWidget(), id);
    }
    // Runs DoDataExchange; false when storing refused a value (the message was
    // shown and the focus is on the control).
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(DataExchange& dx) { (void)dx; }

protected:
    virtual QWidget* formWidget() const = 0;
    bool build();

private:
    unsigned templateId_;
    bool created_ = false;
};

// A dialog on template id: DoModal builds it, runs OnInitDialog and the loop;
// id 1 (OK) runs OnOK, id 2 (Cancel), Escape and closing run OnCancel.
class TemplateDialog : public Dialog, public TemplateForm {
public:
    explicit TemplateDialog(unsigned templateId, QWidget* parent = nullptr);

    // Builds the controls from the template (once); false when it does not load.
    bool Create();
    // IDOK, IDCANCEL or what EndDialog gave; -1 when the template does not load.
    int DoModal();
    // Builds, initialises and shows the dialog without a loop of its own.
    bool CreateModeless();
    void EndDialog(int result);

    // Loads the controls (UpdateData(false)); true.
    virtual bool OnInitDialog();
    // Stores with validation and ends with IDOK; a refusal keeps the dialog.
    virtual void OnOK();
    virtual void OnCancel();
    // Runs as the dialog ends (after OK and after Cancel), while the controls
    // still hold what the user left in them.
    virtual void DestroyWindow() {}

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    QWidget* formWidget() const override { return const_cast<TemplateDialog*>(this); }

private:
    bool modeless_ = false;
};

class PropertySheet;

// A page of a PropertySheet on template id (its caption is the tab text). The
// page is built when it is added; the first activation runs OnInitDialog
// (which loads), each later one OnSetActive reloads; leaving runs
// OnKillActive, whose false keeps the page.
class PropertyPage : public QWidget, public TemplateForm {
public:
    explicit PropertyPage(unsigned templateId);

    bool Create();
    QString Caption() const { return windowTitle(); }
    // Tab caption from a string instead of the template's title (0: template).
    void SetCaptionId(unsigned stringId) { captionId_ = stringId; }
    PropertySheet* Sheet() const { return sheet_; }

    virtual bool OnInitDialog();
    virtual bool OnSetActive();
    virtual bool OnKillActive();

protected:
    QWidget* formWidget() const override { return const_cast<PropertyPage*>(this); }

private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
    bool firstSetActive_ = true;
    unsigned captionId_ = 0;
};

}  // namespace plat::ui
