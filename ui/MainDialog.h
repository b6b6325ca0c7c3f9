#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <array>
#include <memory>

#include "access/AccessController.h"
#include "access/SessionRhythm.h"
#include "platform/Clock.h"
#include "ui/ConnectionNotices.h"
#include "ui/EditionDescription.h"
#include "ui/PagerDialog.h"
#include "ui/RhythmDriver.h"
#include "ui/SetupDialog.h"
#include "ui/TemplateDialog.h"
#include "ui/TrafficList.h"
#include "ui/TrayIcon.h"

namespace ui {

// The main window: login and password, the direction buttons, the state lamp, the traffic
// list, balance and quota, with the tray icon, the setup dialog and the pager. It forwards the
// user's commands to the access controller, ticks it once a second and shows what it says.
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

    static constexpr int kConnectedIcon = TrayIcon::kConnectedIcon;
    static constexpr int kNotConnectedIcon = TrayIcon::kNotConnectedIcon;
    static constexpr int kWindowIcon = 133;
    // The caption of the program's error boxes.
    static constexpr char kErrorCaption[] = "Error";

    // Builds the window over a controller that loads the settings and the history, adds the
    // tray icon, connects at start when so configured and starts the tick. The clock gives the
    // time in seconds; the sleep monitor, where there is one, tells of the machine's sleep.
    MainDialog(const EditionDescription& edition, platform::Clock clock,
               std::unique_ptr<platform::SleepMonitor> sleepMonitor = nullptr);
    ~MainDialog() override;

    // One tick of the status refresh, as the rhythm's timer brings it every second.
    void OnTick();

    // With directions: the direction buttons.
    void ConnectDirection(control::Direction direction);
    void OnDisconnectButton();
    // Runs the setup dialog and stores what the user confirmed.
    void OnSettingsButton();
    void OnPagerButton();
    // The menu's "Connect" and "Disconnect"; without directions also the two buttons.
    void ConnectFromMenu();
    void DisconnectFromMenu();

    // Logs out if access is granted and removes the tray icon; then closed() is emitted. Runs
    // once, whether the window is closed by the user, by a signal or by the desktop session.
    void ClosePath();

    QMenu* currentMenu() const { return tray_.currentMenu(); }
    int shownConnected() const { return controller_.connected() ? 1 : 0; }
    control::AccessController& controller() { return controller_; }
    // Built when first needed: most runs never open either.
    SetupDialog& setup();
    PagerDialog& pager();
    TrayIcon& trayIcon() { return tray_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The four bound texts, from the controller to the controls.
    void PushTexts();
    // What the user typed into the login boxes.
    control::LoginData TypedLoginData() const;
    // The direction buttons as the controller has them; without directions nothing changes.
    void ShowDirections();
    void ShowErrorBox(control::ErrorBox which);
    // Shows what a tick or a sleep event changed.
    void ShowOutcome(const control::TickOutcome& outcome);
    void ShowStatistics();
    void SwitchFace();
    // What a screen reader says of the state lamp.
    void NameStateLamp();

    EditionDescription edition_;
    control::AccessController controller_;
    std::unique_ptr<SetupDialog> setup_;
    std::unique_ptr<PagerDialog> pager_;

    QLineEdit* loginEdit_;
    QLineEdit* passwordEdit_;
    // In the order of the directions a user can choose; without directions the first is the
    // connect button.
    std::array<QPushButton*, control::Directions::kChosen.size()> directionButtons_;
    QLabel* stateLamp_;
    QLabel* balanceLabel_;
    QLabel* quotaLabel_;
    TrafficList trafficList_;

    TrayIcon tray_;
    ConnectionNotices notices_;
    control::SessionRhythm rhythm_;
    RhythmDriver* driver_;

    bool closed_ = false;
    bool painted_ = false;
};

}  // namespace ui
