#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "session/SessionClient.h"
#include "ui/DesktopNotifier.h"
#include "ui/EditionDescription.h"
#include "ui/PagerDialog.h"
#include "ui/SetupDialog.h"
#include "ui/TemplateDialog.h"
#include "ui/TrayIcon.h"

namespace ui {

// The main window: login and password, the direction buttons, the state lamp, the traffic
// list, balance and quota; the tray icon and its menus. It owns the session, the settings
// (through the setup dialog) and the pager, and drives the session once a second.
class MainDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 102;
    static constexpr int kLoginId = 1000;
    static constexpr int kPasswordId = 1001;
    static constexpr int kLocalButtonId = 1003;
    static constexpr int kDisconnectButtonId = 1004;
    static constexpr int kStateLampId = 1006;
    static constexpr int kBalanceId = 1007;
    static constexpr int kCityButtonId = 1009;
    static constexpr int kWorldButtonId = 1010;
    static constexpr int kSettingsButtonId = 1011;
    static constexpr int kTrafficListId = 1015;
    static constexpr int kQuotaId = 1016;
    static constexpr int kPagerButtonId = 1017;

    static constexpr int kExitCommand = 32771;
    static constexpr int kRestoreCommand = 32772;
    static constexpr int kConnectCommand = 32773;
    static constexpr int kConnectedExitCommand = 32774;
    static constexpr int kConnectedRestoreCommand = 32775;
    static constexpr int kDisconnectCommand = 32776;

    static constexpr int kConnectedIcon = TrayIcon::kConnectedIcon;
    static constexpr int kNotConnectedIcon = TrayIcon::kNotConnectedIcon;
    static constexpr int kWindowIcon = 133;

    // Direction codes of the access request.
    static constexpr int kDirectionUnchosen = 17;
    static constexpr int kDirectionLocal = 18;
    static constexpr int kDirectionCity = 19;
    static constexpr int kDirectionWorld = 20;

    static constexpr int kTickMilliseconds = 1000;
    // A lost or ended session is started again once more than this many seconds have passed.
    static constexpr std::int64_t kRetryDelay = 30;
    // What the protocol carries of each; the edits take no more.
    static constexpr int kLoginLimit = session::kLoginFieldSize;
    static constexpr int kPasswordLimit = session::kPasswordKeyLength;

    // Builds the window, loads the settings and the history, adds the tray icon, connects at
    // start when so configured and starts the tick. The clock gives the time in seconds.
    MainDialog(const EditionDescription& edition, platform::Clock clock);
    ~MainDialog() override;

    // One tick of the status refresh; the timer calls it every second.
    void OnTick();

    // With directions: the direction buttons.
    void ConnectDirection(int code);
    void OnDisconnectButton();
    // Runs the setup dialog and stores what the user confirmed.
    void OnSettingsButton();
    void OnPagerButton();
    void OnMenuCommand(int command);
    // The menu's "Connect" and "Disconnect"; without directions also the two buttons.
    void ConnectFromMenu();
    void DisconnectFromMenu();
    void RestoreWindow();
    void SetDirectionButtons(bool local, bool city, bool world);

    // Logs out if access is granted and removes the tray icon; then closed() is emitted. Runs
    // once, whether the window is closed by the user, by a signal or by the desktop session.
    void ClosePath();

    QMenu* currentMenu() const { return tray_.currentMenu(); }
    int shownConnected() const { return shownConnected_; }
    PagerDialog& pager() { return *pager_; }
    TrayIcon& trayIcon() { return tray_; }

    session::SessionClient session;
    SetupDialog setup;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PushTexts();
    void PullTexts();
    // Stores the login data in cln.ini and hands it to the session.
    void PrepareSession();
    void CopyLoginDataToSession();
    void SetDirectionButtonsFor(int code);
    void ShowErrorBox(const QString& text);
    void RefreshStatistics();
    void SwitchFace();
    // A connection lost, or restored after a loss, while the window is hidden says so on the
    // desktop: nobody sees the face change.
    void NotifyLossOrReturn(bool lost);
    void ConnectAtStart();
    // Without a system tray a hidden window could not be brought back.
    bool MayHide() const;
    // What a screen reader says of the state lamp.
    void NameStateLamp();
    void HideToTray();

    EditionDescription edition_;
    platform::Clock clock_;

    QLineEdit* loginEdit_;
    QLineEdit* passwordEdit_;
    QPushButton* localButton_;
    QPushButton* cityButton_;
    QPushButton* worldButton_;
    QLabel* stateLamp_;
    QLabel* balanceLabel_;
    QLabel* quotaLabel_;
    QTreeWidget* trafficList_;

    // Texts as bytes, Windows-1251, as they travel to the settings and the session.
    std::string loginText_;
    std::string passwordText_;
    std::string balanceText_;
    std::string quotaText_;

    std::unique_ptr<PagerDialog> pager_;
    TrayIcon tray_;
    DesktopNotifier notifier_;
    QTimer* tickTimer_;

    int shownConnected_ = 0;
    int hideOnConnect_ = 1;
    std::int32_t shownBalance_ = 0;
    std::int64_t retryStamp_ = 0;
    bool closed_ = false;
    // A lost connection was notified while the window was hidden; its return is notified too.
    bool lossNotified_ = false;
};

}  // namespace ui
