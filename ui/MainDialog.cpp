#include "ui/MainDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

#include "platform/BenchStamp.h"
#include "ui/Cp1251.h"
#include "ui/LogCategories.h"
#include "ui/MessageBoxes.h"
#include "ui/ResourceIconEngine.h"

namespace ui {

namespace {

constexpr QColor kLampConnected(0, 255, 0);
constexpr QColor kLampNotConnected(255, 0, 0);

// Setting a text, even the same one, repaints the control; an edit also loses its cursor.
template <typename Control>
void SetTextIfChanged(Control* control, const QString& text) {
    if (control->text() != text) {
        control->setText(text);
    }
}

}  // namespace

MainDialog::MainDialog(const EditionDescription& edition, platform::Clock clock,
                       std::unique_ptr<platform::SleepMonitor> sleepMonitor)
    : TemplateDialog(DialogTemplate::Load(edition.rules.name, kTemplateId)),
      edition_(edition),
      controller_(edition.rules, std::move(clock), platform::BootClock(), std::move(sleepMonitor)),
      loginEdit_(ControlAs<QLineEdit>(kLoginId)),
      passwordEdit_(ControlAs<QLineEdit>(kPasswordId)),
      directionButtons_{ControlAs<QPushButton>(kLocalButtonId),
                        ControlAs<QPushButton>(kCityButtonId),
                        ControlAs<QPushButton>(kWorldButtonId)},
      stateLamp_(ControlAs<QLabel>(kStateLampId)),
      balanceLabel_(ControlAs<QLabel>(kBalanceId)),
      quotaLabel_(ControlAs<QLabel>(kQuotaId)),
      trafficList_(ControlAs<QTreeWidget>(kTrafficListId), edition),
      tray_(edition, this),
      notices_(windowTitle(), edition),
      rhythm_(controller_),
      driver_(new RhythmDriver(rhythm_, this)) {
    loginEdit_->setMaxLength(static_cast<int>(control::AccessController::kLoginLimit));
    passwordEdit_->setMaxLength(static_cast<int>(control::AccessController::kPasswordLimit));
    // The program's icon, on every window of it: the pager and the message boxes too.
    QApplication::setWindowIcon(ResourceIconEngine::Icon(kWindowIcon));

    connect(&tray_, &TrayIcon::exitChosen, this, &QWidget::close);
    connect(&tray_, &TrayIcon::connectChosen, this, &MainDialog::ConnectFromMenu);
    connect(&tray_, &TrayIcon::disconnectChosen, this, &MainDialog::DisconnectFromMenu);
    tray_.Show();
    NameStateLamp();

    PushTexts();

    auto* disconnectButton = ControlAs<QPushButton>(kDisconnectButtonId);
    if (edition_.rules.hasDirections) {
        for (std::size_t i = 0; i < directionButtons_.size(); ++i) {
            const control::Direction direction = control::Directions::kChosen[i];
            connect(directionButtons_[i], &QPushButton::clicked, this,
                    [this, direction] { ConnectDirection(direction); });
        }
        connect(disconnectButton, &QPushButton::clicked, this, &MainDialog::OnDisconnectButton);
    } else {
        // The single connect button and the disconnect button act as the menu's commands do.
        connect(directionButtons_[0], &QPushButton::clicked, this, &MainDialog::ConnectFromMenu);
        connect(disconnectButton, &QPushButton::clicked, this, &MainDialog::DisconnectFromMenu);
    }
    connect(ControlAs<QPushButton>(kSettingsButtonId), &QPushButton::clicked, this,
            &MainDialog::OnSettingsButton);
    connect(ControlAs<QPushButton>(kPagerButtonId), &QPushButton::clicked, this,
            &MainDialog::OnPagerButton);

    connect(driver_, &RhythmDriver::woke, this, &MainDialog::ShowOutcome);
    controller_.ConnectAtStart();
    ShowDirections();
    driver_->Arm();

    // The window takes the focus itself unless the login box is to have it, so that showing
    // it does not hand the focus to the first control.
    if (edition_.focusLoginAtStart) {
        loginEdit_->setFocus();
    } else {
        setFocus();
    }
}

MainDialog::~MainDialog() = default;

SetupDialog& MainDialog::setup() {
    if (!setup_) {
        setup_ = std::make_unique<SetupDialog>(edition_);
        setup_->SetSessionLocked(controller_.connected());
    }
    return *setup_;
}

PagerDialog& MainDialog::pager() {
    if (!pager_) {
        pager_ = std::make_unique<PagerDialog>(edition_.rules.name, controller_.historyText(),
                                               edition_.moreMessagesNote);
    }
    return *pager_;
}

void MainDialog::PushTexts() {
    SetTextIfChanged(loginEdit_, Cp1251::ToQString(controller_.loginData().login));
    SetTextIfChanged(passwordEdit_, Cp1251::ToQString(controller_.loginData().password));
    SetTextIfChanged(balanceLabel_, Cp1251::ToQString(controller_.balanceText()));
    SetTextIfChanged(quotaLabel_, Cp1251::ToQString(controller_.quotaText()));
}

control::LoginData MainDialog::TypedLoginData() const {
    return {Cp1251::FromQString(loginEdit_->text()), Cp1251::FromQString(passwordEdit_->text())};
}

void MainDialog::ShowDirections() {
    if (!edition_.rules.hasDirections) {
        return;
    }
    const control::DirectionSet& open = controller_.directions();
    for (std::size_t i = 0; i < directionButtons_.size(); ++i) {
        directionButtons_[i]->setEnabled(open.open(control::Directions::kChosen[i]));
    }
}

void MainDialog::ConnectDirection(control::Direction direction) {
    controller_.ConnectDirection(direction, TypedLoginData());
    ShowDirections();
    driver_->Arm();
}

void MainDialog::OnDisconnectButton() {
    controller_.DisconnectIfGranted();
    ShowDirections();
}

void MainDialog::OnSettingsButton() {
    setup().values = controller_.setupValues();
    if (setup().DoModal(this) != QDialog::Accepted) {
        return;
    }
    controller_.ApplySettings(setup().values, TypedLoginData());
}

void MainDialog::OnPagerButton() {
    pager().DoModal(this);
}

void MainDialog::ConnectFromMenu() {
    controller_.Connect(TypedLoginData());
    ShowDirections();
    driver_->Arm();
}

void MainDialog::DisconnectFromMenu() {
    controller_.Disconnect();
    ShowDirections();
}

void MainDialog::NameStateLamp() {
    stateLamp_->setAccessibleName(controller_.connected() ? edition_.connectedStateName
                                                          : edition_.notConnectedStateName);
}

void MainDialog::ShowErrorBox(control::ErrorBox which) {
    const QString text =
        QString::fromStdString(which == control::ErrorBox::NoAnswer ? edition_.rules.noAnswerText
                                                                    : edition_.rules.badLoginText);
    qCDebug(lcUi) << "error box:" << text;
    // A restart that fails like the last one says nothing new: while that box is open no
    // other joins it, or a weekend away would leave thousands on screen.
    if (MessageBoxes::IsOpenOver(this, text)) {
        return;
    }
    // The tick must not wait for the user: the box opens over the window without holding it
    // or the tray up, and the buttons come back when it is closed.
    QMessageBox* box = MessageBoxes::Make(QMessageBox::Critical, kErrorCaption, text, this);
    connect(box, &QMessageBox::finished, this, [this] {
        controller_.ErrorBoxClosed();
        ShowDirections();
    });
    box->show();
}

void MainDialog::OnTick() {
    driver_->Wake(control::SessionRhythm::Cause::Tick);
}

void MainDialog::ShowOutcome(const control::TickOutcome& outcome) {
    if (outcome.errorBox != control::ErrorBox::None) {
        ShowErrorBox(outcome.errorBox);
        return;
    }
    if (outcome.sleep.loggingIn || outcome.sleep.noAnswer) {
        ShowDirections();
    }
    if (outcome.balanceChanged) {
        PushTexts();
    }
    if (outcome.message) {
        qCDebug(lcUi) << "operator message handed to the pager";
        pager().ShowMessage(outcome.message->entry);
    }
    if (outcome.statisticsChanged) {
        ShowStatistics();
    }
    if (outcome.faceTurned) {
        notices_.FaceTurned(controller_.connected(), outcome.accessLost, isHidden());
        SwitchFace();
    }
    // Without a tray yet (a panel still starting) the window waits for one to hide into.
    if (controller_.FirstAccessPending() && tray_.HideWindow()) {
        controller_.FirstAccessHandled();
    }
}

void MainDialog::ShowStatistics() {
    trafficList_.Show(controller_.trafficRows());
    PushTexts();
}

void MainDialog::SwitchFace() {
    const bool connected = controller_.connected();
    qCDebug(lcUi) << (connected ? "face: connected" : "face: not connected");
    tray_.SetConnected(connected);
    loginEdit_->setReadOnly(connected);
    passwordEdit_->setReadOnly(connected);
    if (setup_) {
        setup_->SetSessionLocked(connected);
    }
    ShowDirections();
    NameStateLamp();
    update();
}

void MainDialog::ClosePath() {
    if (closed_) {
        return;
    }
    closed_ = true;
    qCDebug(lcUi) << "closing";
    driver_->Stop();
    controller_.Close();
    tray_.Remove();
    emit closed();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    ClosePath();
    event->accept();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape may end the program behind the user's back.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            TemplateDialog::keyPressEvent(event);
    }
}

void MainDialog::paintEvent(QPaintEvent* event) {
    if (!painted_) {
        // The moment a user first sees the window, which start-up measurements time.
        painted_ = true;
        qCDebug(lcUi) << "first paint";
        platform::BenchStamp::Mark("first-paint");
        // Once the window is up, the history is read, and a long one is laid out for the pager
        // in the background.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!controller_.historyText().empty()) {
                    pager().PrepareInBackground();
                }
            },
            Qt::QueuedConnection);
    }
    TemplateDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(controller_.connected() ? kLampConnected : kLampNotConnected);
    painter.drawRect(stateLamp_->geometry());
}

}  // namespace ui
