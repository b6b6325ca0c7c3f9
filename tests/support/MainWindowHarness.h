#pragma once

#include <QPushButton>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchDirectory.h"
#include "tools/access-server/AccessServer.h"
#include "ui/EditionDescription.h"
#include "ui/MainDialog.h"

namespace testing_support {

inline constexpr std::int64_t kStart = 1'700'000'000;
inline constexpr char kLogin[] = "alice";
inline constexpr char kPassword[] = "secret";

// What cln.ini holds before the program starts, as the current edition writes it.
struct StoredSettings {
    std::string autoConnect = "0";
    std::string autoConnectRes = "-1";
    std::string keepConn = "0";
    std::string password = kPassword;
};

// A main window in a scratch directory, an access server in the same process and a clock
// that only moves when told. The test drives every tick itself.
class MainWindowHarness {
public:
    explicit MainWindowHarness(const ui::EditionDescription& edition,
                               const StoredSettings& stored = {},
                               const std::vector<std::string>& serverOptions = {});
    ~MainWindowHarness();

    // Lets the server answer whatever has arrived; true when it handled something.
    bool Serve();
    // A tick between two chances for the server to answer what has reached it.
    void Tick();
    // Logs in (in the direction of code, where the edition has directions) and lets the first
    // statistics arrive.
    void LogIn(int code = ui::MainDialog::kDirectionLocal);

    std::string Log() const { return log_.str(); }
    bool Logged(const std::string& words) const { return Log().find(words) != std::string::npos; }

    QPushButton* Button(int id) const { return window->ControlAs<QPushButton>(id); }
    // Enabled states of the buttons in the direction buttons' places.
    std::vector<bool> Buttons() const;

    std::int64_t now = kStart;
    std::unique_ptr<ui::MainDialog> window;

private:
    void WriteSettings(const StoredSettings& stored);

    ScratchDirectory directory_;
    std::ostringstream log_;
    std::optional<access_server::AccessServer> server_;
};

}  // namespace testing_support
