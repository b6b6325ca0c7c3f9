/*
 * Builds a main window whose own ticks are off. Tick calls Serve around one window tick. LogIn
 * connects and ticks until the session waits for its interval. The destructor removes the window
 * first, then deletes message boxes left on screen.
 */
#include "support/MainWindowHarness.h"

#include <QMessageBox>
#include <QtTest>

#include "support/MessageBoxes.h"

namespace testing_support {

using session::SessionState;
using ui::MainDialog;

MainWindowHarness::MainWindowHarness(const ui::EditionDescription& edition,
                                     const StoredSettings& stored,
                                     const std::vector<std::string>& serverOptions)
    : ServedDirectory(stored, serverOptions) {
    window = std::make_unique<MainDialog>(edition, Clock());
    window->findChild<ui::RhythmDriver*>()->SetOwnTicks(false);
}

MainWindowHarness::~MainWindowHarness() {
    window.reset();
    for (QMessageBox* box : VisibleMessageBoxes()) {
        delete box;
    }
}

void MainWindowHarness::Tick() {
    Serve();
    // qWait processes pending events before the window ticks.
    QTest::qWait(5);
    window->OnTick();
    Serve();
}

void MainWindowHarness::LogIn(control::Direction direction) {
    // A city button marks an edition with direction buttons; otherwise the menu connects and
    // direction goes unused.
    if (window->ControlAs<QPushButton>(MainDialog::kCityButtonId) != nullptr) {
        window->ConnectDirection(direction);
    } else {
        window->ConnectFromMenu();
    }
    Tick();
    // QVERIFY returns from LogIn on failure, so the later ticks are skipped.
    QVERIFY(window->controller().connected());
    Tick();
    Tick();
    QVERIFY(window->controller().sessionState() == SessionState::WaitInterval);
}

std::vector<bool> MainWindowHarness::Buttons() const {
    std::vector<bool> enabled;
    for (const int id :
         {MainDialog::kLocalButtonId, MainDialog::kCityButtonId, MainDialog::kWorldButtonId}) {
        // Missing buttons are skipped, so the size shows how many the edition has.
        if (const QPushButton* button = Button(id)) {
            enabled.push_back(button->isEnabled());
        }
    }
    return enabled;
}

}  // namespace testing_support
