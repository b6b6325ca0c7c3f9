#include "ui/SetupDialog.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QShowEvent>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "access/AccessController.h"
#include "ui/Cp1251.h"
#include "ui/MessageBoxes.h"

namespace ui {

namespace {

constexpr std::int64_t kLowestPort = 0;
constexpr std::int64_t kHighestPort = 65535;

// The spin's slider never moves: it rests in the middle of a range just wide enough for the
// scroll bar to take clicks (it ignores them when its range is empty), so both arrows stay
// live and only the action counts.
constexpr int kSpinRest = 0;
constexpr int kSpinReach = 1;

int Tick(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

int Length(const QString& text) {
    return static_cast<int>(text.size());
}

bool Fits(const QLineEdit* edit, int limit) {
    return Length(edit->text()) <= limit;
}

// A text over the limit, which only a hand-edited cln.ini holds, is shown whole: typing is
// limited to the longer of the two, as a smaller maximum would cut the text.
void ShowLimitedText(QLineEdit* edit, const QString& text, int limit) {
    edit->setMaxLength(std::max(limit, Length(text)));
    edit->setText(text);
}

// As the user shortens a text over the limit, the maximum follows it down to the limit, so the
// text never grows again.
void FollowShorterText(QLineEdit* edit, int limit) {
    const int reach = std::max(limit, Length(edit->text()));
    if (reach < edit->maxLength()) {
        // A new maximum sets the text anew, which moves the cursor to its end.
        const int cursor = edit->cursorPosition();
        edit->setMaxLength(reach);
        edit->setCursorPosition(cursor);
    }
}

}  // namespace

SetupDialog::SetupDialog(const EditionDescription& edition)
    : TemplateDialog(DialogTemplate::Load(edition.rules.name, kTemplateId)),
      serverIpEdit_(ControlAs<QLineEdit>(kServerIpId)),
      savePasswordBox_(ControlAs<QCheckBox>(kSavePasswordId)),
      autoConnectBox_(ControlAs<QCheckBox>(kAutoConnectId)),
      portEdit_(ControlAs<QLineEdit>(kPortId)),
      portSpin_(ControlAs<QScrollBar>(kPortSpinId)),
      keepConnBox_(ControlAs<QCheckBox>(kKeepConnId)),
      directionList_(ControlAs<QComboBox>(kDirectionListId)),
      tooLongFormat_(edition.tooLongFormat),
      withDirection_(edition.rules.hasDirections) {
    portSpin_->setRange(kSpinRest - kSpinReach, kSpinRest + kSpinReach);
    portSpin_->setValue(kSpinRest);
    connect(portSpin_, &QAbstractSlider::actionTriggered, this, &SetupDialog::OnPortSpin);
    connect(portEdit_, &QLineEdit::textChanged, this, &SetupDialog::OnPortTextChanged);
    connect(serverIpEdit_, &QLineEdit::textChanged, this,
            [this] { FollowShorterText(serverIpEdit_, kServerIpLimit); });
    connect(portEdit_, &QLineEdit::textChanged, this,
            [this] { FollowShorterText(portEdit_, kPortLimit); });
    // The rules that tie the check boxes to the start-up direction come with the list.
    if (withDirection_) {
        connect(autoConnectBox_, &QCheckBox::clicked, this, &SetupDialog::OnAutoConnectClicked);
        connect(savePasswordBox_, &QCheckBox::clicked, this, &SetupDialog::OnSavePasswordClicked);
    }
}

int SetupDialog::DoModal(QWidget* owner) {
    // Every opening starts from fresh controls: only the show rules disable anything.
    autoConnectBox_->setEnabled(true);
    PushValues();
    return ExecOver(owner);
}

void SetupDialog::accept() {
    // Checked in the order of the exchange, before anything is taken from the dialog.
    for (const auto& [edit, limit] :
         {std::pair(serverIpEdit_, kServerIpLimit), std::pair(portEdit_, kPortLimit)}) {
        // A read-only text cannot be shortened; it is the stored one and stays as it is.
        if (!edit->isReadOnly() && !Fits(edit, limit)) {
            RefuseOverLongText(edit, limit);
            return;
        }
    }
    PullValues();
    TemplateDialog::accept();
}

void SetupDialog::showEvent(QShowEvent* event) {
    TemplateDialog::showEvent(event);
    ApplyLockRule();
    if (withDirection_) {
        ApplyAutoConnectRule();
        ApplyUnsavedPasswordRule();
    }
}

void SetupDialog::PushValues() {
    exchanging_ = true;
    ShowLimitedText(serverIpEdit_, Cp1251::ToQString(values.serverIp), kServerIpLimit);
    if (withDirection_) {
        // An index outside the list selects nothing.
        directionList_->setCurrentIndex(values.autoConnectIndex);
    }
    savePasswordBox_->setChecked(values.savePasswordOn != 0);
    autoConnectBox_->setChecked(values.autoConnectOn != 0);
    ShowLimitedText(portEdit_, Cp1251::ToQString(values.portText), kPortLimit);
    keepConnBox_->setChecked(values.keepConnOn != 0);
    exchanging_ = false;
}

void SetupDialog::PullValues() {
    // Only OK refuses a text over its limit; the pull on every change of the port text must
    // not, so there such a value simply stays.
    if (Fits(serverIpEdit_, kServerIpLimit)) {
        values.serverIp = Cp1251::FromQString(serverIpEdit_->text());
    }
    if (withDirection_) {
        values.autoConnectIndex = directionList_->currentIndex();
    }
    values.savePasswordOn = Tick(savePasswordBox_);
    values.autoConnectOn = Tick(autoConnectBox_);
    if (Fits(portEdit_, kPortLimit)) {
        values.portText = Cp1251::FromQString(portEdit_->text());
    }
    values.keepConnOn = Tick(keepConnBox_);
}

void SetupDialog::RefuseOverLongText(QLineEdit* edit, int limit) {
    // The focus and the selection wait in the edit for the user's return from the box.
    edit->setFocus();
    edit->selectAll();
    // Over this dialog only, as the dialog itself is over the main window, whose tick goes on.
    MessageBoxes::Make(QMessageBox::Warning, QApplication::applicationDisplayName(),
                       tooLongFormat_.arg(limit), this)
        ->open();
}

void SetupDialog::ApplyLockRule() {
    const bool locked = sessionLocked_;
    serverIpEdit_->setReadOnly(locked);
    portEdit_->setReadOnly(locked);
    portSpin_->setEnabled(!locked);
}

void SetupDialog::ApplyAutoConnectRule() {
    if (values.autoConnectOn != 0) {
        directionList_->setEnabled(true);
        directionList_->setCurrentIndex(values.autoConnectIndex);
    } else {
        directionList_->setEnabled(false);
    }
}

void SetupDialog::ApplyUnsavedPasswordRule() {
    if (values.savePasswordOn == 0) {
        autoConnectBox_->setEnabled(false);
    }
}

void SetupDialog::OnPortSpin(int action) {
    // Wide enough that a step from either end of the converted range cannot overflow.
    std::int64_t port = control::AccessController::PortNumber(values.portText);
    // The upper arrow of a vertical scroll bar steps towards its minimum; for the port it
    // is up.
    if (action == QAbstractSlider::SliderSingleStepSub) {
        ++port;
    } else if (action == QAbstractSlider::SliderSingleStepAdd) {
        --port;
    }
    values.portText = std::to_string(std::clamp<std::int64_t>(port, kLowestPort, kHighestPort));
    PushValues();
    portSpin_->setSliderPosition(kSpinRest);
}

void SetupDialog::OnPortTextChanged() {
    if (!exchanging_) {
        PullValues();
    }
}

void SetupDialog::OnAutoConnectClicked() {
    directionList_->setEnabled(autoConnectBox_->isChecked());
}

void SetupDialog::OnSavePasswordClicked() {
    if (savePasswordBox_->isChecked()) {
        autoConnectBox_->setEnabled(true);
        if (autoConnectBox_->isChecked()) {
            directionList_->setEnabled(true);
        }
        return;
    }
    autoConnectBox_->setEnabled(false);
    if (autoConnectBox_->isChecked()) {
        directionList_->setEnabled(false);
    }
    autoConnectBox_->setChecked(false);
}

}  // namespace ui
