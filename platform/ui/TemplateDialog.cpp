/*
 * Fills a dialog or page from its template and moves values through DataExchange:
 * UpdateData(false) loads the controls, UpdateData(true) stores them. Dialogs and pages share
 * build and UpdateData, and differ in who starts the hooks: the dialog itself, or the
 * PropertySheet.
 */
#include "TemplateDialog.h"

#include <QAbstractButton>
#include <QPushButton>

#include "PropertySheet.h"
#include "ResourceLibrary.h"
#include "TextCodec.h"
#include "UiServices.h"

namespace plat::ui {

bool TemplateForm::UpdateData(bool saveAndValidate) {
    DataExchange dx(formWidget(), saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool TemplateForm::build() {
    if (created_) return true;
    // A failed build leaves created_ false, so a later call tries again.
    created_ = buildTemplate(templateId_, formWidget());
    return created_;
}

TemplateDialog::TemplateDialog(unsigned templateId, QWidget* parent) : Dialog(parent), TemplateForm(templateId) {}

bool TemplateDialog::Create() {
    // A second pass would connect the buttons twice and run OnOK twice for one click.
    if (IsCreated()) return true;
    if (!build()) return false;
    if (auto* ok = Item<QAbstractButton>(IDOK)) connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = Item<QAbstractButton>(IDCANCEL))
        connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    // The template's size is the dialog's.
    setFixedSize(size());
    return true;
}

int TemplateDialog::DoModal() {
    if (!Create()) return -1;
    modeless_ = false;
    // Runs on each DoModal, so a dialog shown again reloads its controls although it is built
    // once.
    OnInitDialog();
    return exec();
}

bool TemplateDialog::CreateModeless() {
    if (!Create()) return false;
    modeless_ = true;
    OnInitDialog();
    show();
    return true;
}

void TemplateDialog::EndDialog(int result) {
    DestroyWindow();
    // QDialog's accept and reject are overridden to call OnOK and OnCancel, so ending through them
    // would lead back here.
    QDialog::done(result);
}

bool TemplateDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void TemplateDialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void TemplateDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

PropertyPage::PropertyPage(unsigned templateId) : QWidget(nullptr), TemplateForm(templateId) {}

bool PropertyPage::Create() {
    if (!build()) return false;
    // Comes after build, because loading the template can set a window title of its own.
    if (captionId_) setWindowTitle(plat::cp1252ToQString(plat::loadResString(captionId_)));
    return true;
}

bool PropertyPage::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool PropertyPage::OnSetActive() {
    // The first activation was loaded by OnInitDialog.
    if (firstSetActive_)
        firstSetActive_ = false;
    else
        UpdateData(false);
    return true;
}

bool PropertyPage::OnKillActive() {
    return UpdateData(true);
}

}  // namespace plat::ui
