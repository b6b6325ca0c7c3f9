#include "support/MainWindowHarness.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "support/MessageBoxes.h"

namespace testing_support {

using session::SessionState;
using ui::MainDialog;

MainWindowHarness::MainWindowHarness(const ui::EditionDescription& edition,
                                     const StoredSettings& stored,
                                     const std::vector<std::string>& serverOptions) {
    std::vector<std::string> arguments = {"--account", std::string(kLogin) + ":" + kPassword,
                                          "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), serverOptions.begin(), serverOptions.end());
    server_.emplace(*access_server::AccessServer::Open(
        access_server::ServerOptions::Parse(arguments), log_, [] { return kStart; }));
    WriteSettings(stored);
    window = std::make_unique<MainDialog>(edition, [this] { return now; });
    window->findChild<QTimer*>()->stop();
}

MainWindowHarness::~MainWindowHarness() {
    window.reset();
    for (QMessageBox* box : VisibleMessageBoxes()) {
        delete box;
    }
}

bool MainWindowHarness::Serve() {
    bool served = false;
    while (server_->ServeOne(20)) {
        served = true;
    }
    return served;
}

void MainWindowHarness::Tick() {
    Serve();
    QTest::qWait(5);
    window->OnTick();
    Serve();
}

void MainWindowHarness::LogIn(int code) {
    if (window->ControlAs<QPushButton>(MainDialog::kCityButtonId) != nullptr) {
        window->ConnectDirection(code);
    } else {
        window->ConnectFromMenu();
    }
    Tick();
    QVERIFY(window->session.accessGranted == 1);
    Tick();
    Tick();
    QVERIFY(window->session.state == SessionState::WaitInterval);
}

std::vector<bool> MainWindowHarness::Buttons() const {
    std::vector<bool> enabled;
    for (const int id :
         {MainDialog::kLocalButtonId, MainDialog::kCityButtonId, MainDialog::kWorldButtonId}) {
        if (const QPushButton* button = Button(id)) {
            enabled.push_back(button->isEnabled());
        }
    }
    return enabled;
}

void MainWindowHarness::WriteSettings(const StoredSettings& stored) {
    using Keys = settings::SettingsValues;
    settings::SettingsValues values;
    // The current edition writes every key, the start-up direction included.
    values.StartupLoad(settings::Edition::Current, platform::VolumeSerial());
    values.store.Set(Keys::kIpKey, "127.0.0.1");
    values.store.Set(Keys::kPortKey, std::to_string(server_->LocalEndpoint().port));
    values.store.Set(Keys::kLoginKey, kLogin);
    values.store.Set(Keys::kAutoConnectKey, stored.autoConnect);
    values.store.Set(Keys::kAutoConnectResKey, stored.autoConnectRes);
    values.store.Set(Keys::kKeepConnKey, stored.keepConn);
    values.store.SetScrambled(Keys::kPassKey, stored.password, values.volumeKey,
                              values.scrambleBuffer);
    values.store.Save();
}

}  // namespace testing_support
