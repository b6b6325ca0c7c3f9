#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "access/AccessResults.h"
#include "ui/EditionDescription.h"
#include "ui/TemplateDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;
class QShowEvent;

namespace ui {

// The setup dialog over its values, which the caller fills before an opening. The main window
// locks the server's address and port while access is granted. The window itself is shown
// only while DoModal runs; confirming it changes the values, and storing them is the caller's
// business.
class SetupDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 134;
    static constexpr int kServerIpId = 1002;
    static constexpr int kSavePasswordId = 1009;
    static constexpr int kAutoConnectId = 1010;
    static constexpr int kPortId = 1012;
    static constexpr int kPortSpinId = 1013;
    static constexpr int kKeepConnId = 1014;
    static constexpr int kDirectionListId = 1030;
    static constexpr int kServerIpLimit = 15;
    static constexpr int kPortLimit = 5;

    explicit SetupDialog(const EditionDescription& edition);

    // Shows the dialog modally over owner, starting from the current values; QDialog::Accepted
    // when the user confirmed it.
    int DoModal(QWidget* owner);

    // While access is granted the server's address and port are shown read-only.
    void SetSessionLocked(bool locked) { sessionLocked_ = locked; }
    bool sessionLocked() const { return sessionLocked_; }

    control::SetupValues values;

    // OK pulls the values before the dialog closes; a text over its edit's limit is refused
    // with a message instead, and the dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The data exchange: all bound values at once, with the length limits on the edits. A
    // pull leaves a value whose text is over its limit as it was.
    void PushValues();
    void PullValues();
    // Shows the platform's message over the dialog and returns the user to the edit.
    void RefuseOverLongText(QLineEdit* edit, int limit);

    // The show rules, one each, since the legacy edition has only the first.
    void ApplyLockRule();
    void ApplyAutoConnectRule();
    void ApplyUnsavedPasswordRule();

    void OnPortSpin(int action);
    void OnPortTextChanged();
    void OnAutoConnectClicked();
    void OnSavePasswordClicked();

    QLineEdit* serverIpEdit_;
    QCheckBox* savePasswordBox_;
    QCheckBox* autoConnectBox_;
    QLineEdit* portEdit_;
    QScrollBar* portSpin_;
    QCheckBox* keepConnBox_;
    // Null in the legacy edition, which keeps no start-up direction.
    QComboBox* directionList_;
    const QString tooLongFormat_;
    // The start-up direction list, in the editions with directions.
    const bool withDirection_;
    bool sessionLocked_ = false;
    // Set while a push fills the controls: the notifications that causes are not the user's.
    bool exchanging_ = false;
};

}  // namespace ui
