#pragma once

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "support/ServedDirectory.h"
#include "ui/EditionDescription.h"
#include "ui/MainDialog.h"

namespace testing_support {

// A main window in a served directory. The test drives every tick itself.
class MainWindowHarness : public ServedDirectory {
public:
    explicit MainWindowHarness(const ui::EditionDescription& edition,
                               const StoredSettings& stored = {},
                               const std::vector<std::string>& serverOptions = {});
    ~MainWindowHarness();

    // A tick between two chances for the server to answer what has reached it.
    void Tick();
    // Logs in (in the direction, where the edition has directions) and lets the first
    // statistics arrive.
    void LogIn(control::Direction direction = control::Direction::Local);

    QPushButton* Button(int id) const { return window->ControlAs<QPushButton>(id); }
    // Enabled states of the buttons in the direction buttons' places.
    std::vector<bool> Buttons() const;

    std::unique_ptr<ui::MainDialog> window;
};

}  // namespace testing_support
