#include "ui/MainDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

#include "settings/TextRoutines.h"
#include "ui/Cp1251.h"
#include "ui/LogCategories.h"
#include "ui/StatusFormat.h"
#include "ui/UiResources.h"

namespace ui {

namespace {

constexpr char kErrorCaption[] = "Error";
constexpr char kInitialFigure[] = "0.0";
constexpr QColor kLampConnected(0, 255, 0);
constexpr QColor kLampNotConnected(255, 0, 0);

int DirectionForIndex(std::int32_t index) {
    switch (index) {
        case 0:
            return MainDialog::kDirectionLocal;
        case 1:
            return MainDialog::kDirectionCity;
        case 2:
            return MainDialog::kDirectionWorld;
        default:
            return MainDialog::kDirectionUnchosen;
    }
}

}  // namespace

MainDialog::MainDialog(const EditionDescription& edition, platform::Clock clock)
    : TemplateDialog(DialogTemplate::Load(edition.edition, kTemplateId)),
      session(clock, edition.hasDirections ? session::AccessRequestForm::WithDirection
                                           : session::AccessRequestForm::WithoutDirection),
      setup(edition.edition),
      edition_(edition),
      clock_(std::move(clock)),
      loginEdit_(ControlAs<QLineEdit>(kLoginId)),
      passwordEdit_(ControlAs<QLineEdit>(kPasswordId)),
      localButton_(ControlAs<QPushButton>(kLocalButtonId)),
      cityButton_(ControlAs<QPushButton>(kCityButtonId)),
      worldButton_(ControlAs<QPushButton>(kWorldButtonId)),
      stateLamp_(ControlAs<QLabel>(kStateLampId)),
      balanceLabel_(ControlAs<QLabel>(kBalanceId)),
      quotaLabel_(ControlAs<QLabel>(kQuotaId)),
      trafficList_(ControlAs<QTreeWidget>(kTrafficListId)),
      tray_(edition, windowTitle()),
      notifier_(windowTitle(), edition.desktopFileName),
      tickTimer_(new QTimer(this)),
      retryStamp_(clock_()) {
    loginEdit_->setMaxLength(kLoginLimit);
    passwordEdit_->setMaxLength(kPasswordLimit);
    PushTexts();
    // The program's icon, on every window of it: the pager and the message boxes too.
    QApplication::setWindowIcon(UiResources::Icon(kWindowIcon));

    pager_ = std::make_unique<PagerDialog>(edition_.edition);

    connect(&tray_, &TrayIcon::commandChosen, this, &MainDialog::OnMenuCommand);
    connect(&tray_, &TrayIcon::restoreRequested, this, &MainDialog::RestoreWindow);
    tray_.Show();
    NameStateLamp();

    loginText_ = setup.values.store.Get(settings::SettingsValues::kLoginKey).value_or("");
    passwordText_ = setup.values.store
                        .GetScrambled(settings::SettingsValues::kPassKey, setup.values.volumeKey,
                                      setup.values.scrambleBuffer)
                        .value_or("");
    balanceText_ = kInitialFigure;
    quotaText_ = kInitialFigure;

    trafficList_->setHeaderLabels({edition_.trafficColumn, edition_.totalColumn});
    trafficList_->setColumnWidth(0, edition_.trafficColumnWidth);
    trafficList_->setColumnWidth(1, edition_.totalColumnWidth);
    PushTexts();

    auto* disconnectButton = ControlAs<QPushButton>(kDisconnectButtonId);
    if (edition_.hasDirections) {
        connect(localButton_, &QPushButton::clicked, this,
                [this] { ConnectDirection(kDirectionLocal); });
        connect(cityButton_, &QPushButton::clicked, this,
                [this] { ConnectDirection(kDirectionCity); });
        connect(worldButton_, &QPushButton::clicked, this,
                [this] { ConnectDirection(kDirectionWorld); });
        connect(disconnectButton, &QPushButton::clicked, this, &MainDialog::OnDisconnectButton);
    } else {
        // The single connect button and the disconnect button act as the menu's commands do.
        connect(localButton_, &QPushButton::clicked, this, &MainDialog::ConnectFromMenu);
        connect(disconnectButton, &QPushButton::clicked, this, &MainDialog::DisconnectFromMenu);
    }
    connect(ControlAs<QPushButton>(kSettingsButtonId), &QPushButton::clicked, this,
            &MainDialog::OnSettingsButton);
    connect(ControlAs<QPushButton>(kPagerButtonId), &QPushButton::clicked, this,
            &MainDialog::OnPagerButton);

    // Until a direction is chosen, connections from the menu or the automatic restart ask for
    // the same unchosen direction as a connection at start without a stored choice.
    session.direction = kDirectionUnchosen;
    ConnectAtStart();

    connect(tickTimer_, &QTimer::timeout, this, &MainDialog::OnTick);
    tickTimer_->start(kTickMilliseconds);

    // The window takes the focus itself unless the login box is to have it, so that showing
    // it does not hand the focus to the first control.
    if (edition_.focusLoginAtStart) {
        loginEdit_->setFocus();
    } else {
        setFocus();
    }
}

MainDialog::~MainDialog() = default;

void MainDialog::ConnectAtStart() {
    if (setup.values.autoConnectOn == 0) {
        return;
    }
    CopyLoginDataToSession();
    if (edition_.hasDirections) {
        session.direction = DirectionForIndex(setup.values.autoConnectIndex);
    }
    session.Connect();
    if (session.direction != kDirectionUnchosen) {
        SetDirectionButtonsFor(session.direction);
    }
}

void MainDialog::PushTexts() {
    loginEdit_->setText(Cp1251::ToQString(loginText_));
    passwordEdit_->setText(Cp1251::ToQString(passwordText_));
    balanceLabel_->setText(Cp1251::ToQString(balanceText_));
    quotaLabel_->setText(Cp1251::ToQString(quotaText_));
}

void MainDialog::PullTexts() {
    loginText_ = Cp1251::FromQString(loginEdit_->text());
    passwordText_ = Cp1251::FromQString(passwordEdit_->text());
    balanceText_ = Cp1251::FromQString(balanceLabel_->text());
    quotaText_ = Cp1251::FromQString(quotaLabel_->text());
}

void MainDialog::CopyLoginDataToSession() {
    session.login = loginText_.substr(0, kLoginLimit);
    session.password = passwordText_.substr(0, kPasswordLimit);
    session.serverAddress = setup.values.serverIp.substr(0, SetupDialog::kServerIpLimit);
    session.port = settings::ToInteger(setup.values.portText);
}

void MainDialog::PrepareSession() {
    using Keys = settings::SettingsValues;
    PullTexts();
    settings::SettingsValues& values = setup.values;
    values.store.SetScrambled(Keys::kPassKey, values.savePasswordOn != 0 ? passwordText_ : "",
                              values.volumeKey, values.scrambleBuffer);
    values.store.Set(Keys::kLoginKey, loginText_);
    values.store.Set(Keys::kIpKey, values.serverIp);
    values.store.Set(Keys::kPortKey, values.portText);
    values.store.Save();
    CopyLoginDataToSession();
}

void MainDialog::SetDirectionButtons(bool local, bool city, bool world) {
    if (!edition_.hasDirections) {
        return;
    }
    localButton_->setEnabled(local);
    cityButton_->setEnabled(city);
    worldButton_->setEnabled(world);
}

void MainDialog::SetDirectionButtonsFor(int code) {
    SetDirectionButtons(code != kDirectionLocal, code != kDirectionCity, code != kDirectionWorld);
}

void MainDialog::ConnectDirection(int code) {
    if (session.accessGranted != 0) {
        if (session.direction == code) {
            return;
        }
        session.Disconnect();
    }
    PrepareSession();
    session.direction = code;
    session.Connect();
    SetDirectionButtonsFor(code);
}

void MainDialog::OnDisconnectButton() {
    if (session.accessGranted == 0) {
        return;
    }
    retryStamp_ = clock_();
    session.Disconnect();
    SetDirectionButtons(true, true, true);
}

void MainDialog::OnSettingsButton() {
    if (setup.DoModal(this) != QDialog::Accepted) {
        return;
    }
    PullTexts();
    setup.ApplySettings(loginText_, passwordText_);
}

void MainDialog::OnPagerButton() {
    pager_->DoModal(this);
}

void MainDialog::OnMenuCommand(int command) {
    switch (command) {
        case kExitCommand:
        case kConnectedExitCommand:
            close();
            break;
        case kRestoreCommand:
        case kConnectedRestoreCommand:
            RestoreWindow();
            break;
        case kConnectCommand:
            ConnectFromMenu();
            break;
        case kDisconnectCommand:
            DisconnectFromMenu();
            break;
        default:
            break;
    }
}

void MainDialog::ConnectFromMenu() {
    PrepareSession();
    session.Connect();
    SetDirectionButtonsFor(session.direction);
}

void MainDialog::DisconnectFromMenu() {
    retryStamp_ = clock_();
    session.Disconnect();
    SetDirectionButtons(true, true, true);
}

void MainDialog::RestoreWindow() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainDialog::HideToTray() {
    // Only hidden: changing the window's state now would make the display server map it again.
    // The minimised state is dropped when the window is restored.
    hide();
}

bool MainDialog::MayHide() const {
    return tray_.IsAvailable();
}

void MainDialog::NameStateLamp() {
    stateLamp_->setAccessibleName(shownConnected_ != 0 ? edition_.connectedStateName
                                                       : edition_.notConnectedStateName);
}

void MainDialog::ShowErrorBox(const QString& text) {
    qCDebug(lcUi) << "error box:" << text;
    // A restart that fails like the last one says nothing new: while that box is open no
    // other joins it, or a weekend away would leave thousands on screen.
    for (const QMessageBox* open : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (open->isVisible() && open->text() == text) {
            return;
        }
    }
    // The tick must not wait for the user: the box opens without blocking, and the buttons
    // come back when it is closed.
    auto* box = new QMessageBox(QMessageBox::Critical, kErrorCaption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Over the window, but holding up neither the window nor the tray.
    box->setWindowModality(Qt::NonModal);
    connect(box, &QMessageBox::finished, this, [this] { SetDirectionButtons(true, true, true); });
    box->show();
}

void MainDialog::OnTick() {
    const session::StepResult result = session.Step();
    if (result == session::StepResult::StepNoAnswer) {
        ShowErrorBox(edition_.noAnswerText);
        return;
    }
    if (result == session::StepResult::StepBadLogin) {
        ShowErrorBox(edition_.badLoginText);
        return;
    }
    if (session.balance != shownBalance_) {
        shownBalance_ = session.balance;
        balanceText_ = StatusFormat::FormatBalance(shownBalance_);
        PushTexts();
    }
    if (session.messageArrived != 0) {
        // Cleared first: the pager's box may stay open over many ticks.
        session.messageArrived = 0;
        qCDebug(lcUi) << "operator message handed to the pager";
        pager_->ShowMessage(session.messageTime, std::string_view(session.messageText.data(),
                                                                  session.messageText.size()));
    }
    if (session.statsChanged != 0) {
        RefreshStatistics();
    }
    const std::int64_t now = clock_();
    if (setup.values.keepConnOn != 0 && session.state == session::SessionState::Idle &&
        now - retryStamp_ > kRetryDelay) {
        qCDebug(lcUi) << "restarting the session";
        CopyLoginDataToSession();
        retryStamp_ = now;
        session.Connect();
    }
    if (session.accessGranted != shownConnected_) {
        NotifyLossOrReturn(result == session::StepResult::StepDropped);
        SwitchFace();
    }
    if (hideOnConnect_ != 0 && session.accessGranted != 0 && MayHide()) {
        HideToTray();
        hideOnConnect_ = 0;
    }
}

void MainDialog::RefreshStatistics() {
    session.statsChanged = 0;
    trafficList_->clear();
    for (const session::TrafficRecord& record : session.records) {
        if (record.bytes == 0) {
            continue;
        }
        trafficList_->addTopLevelItem(
            new QTreeWidgetItem({Cp1251::ToQString(StatusFormat::TrafficLabel(record)),
                                 Cp1251::ToQString(StatusFormat::FormatMegabytes(record.bytes))}));
    }
    quotaText_ = StatusFormat::FormatMegabytes(session.quota) + " (M)";
    PushTexts();
}

void MainDialog::NotifyLossOrReturn(bool lost) {
    if (lost && shownConnected_ != 0 && isHidden()) {
        notifier_.Notify(edition_.connectionLostText);
        lossNotified_ = true;
    } else if (session.accessGranted != 0 && lossNotified_) {
        if (isHidden()) {
            notifier_.Notify(edition_.connectionRestoredText);
        }
        lossNotified_ = false;
    }
}

void MainDialog::SwitchFace() {
    shownConnected_ = session.accessGranted;
    const bool connected = shownConnected_ != 0;
    qCDebug(lcUi) << (connected ? "face: connected" : "face: not connected");
    tray_.SetConnected(connected);
    loginEdit_->setReadOnly(connected);
    passwordEdit_->setReadOnly(connected);
    setup.values.sessionLocked = connected ? 1 : 0;
    if (!connected) {
        SetDirectionButtons(true, true, true);
    }
    NameStateLamp();
    update();
}

void MainDialog::ClosePath() {
    if (closed_) {
        return;
    }
    closed_ = true;
    qCDebug(lcUi) << "closing";
    tickTimer_->stop();
    session.Disconnect();
    tray_.Remove();
    emit closed();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    ClosePath();
    event->accept();
}

void MainDialog::changeEvent(QEvent* event) {
    TemplateDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && MayHide()) {
        // Hidden once the state change is through; the tray brings the window back.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMinimized()) {
                    HideToTray();
                }
            },
            Qt::QueuedConnection);
    }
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
    TemplateDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(shownConnected_ != 0 ? kLampConnected : kLampNotConnected);
    painter.drawRect(stateLamp_->geometry());
}

}  // namespace ui
