#include "ui/Program.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "access/StatusPublisher.h"
#include "platform/Clock.h"
#include "platform/DirectoryLock.h"
#include "platform/ProcessMemory.h"
#include "platform/SleepMonitors.h"
#include "platform/UdpSocket.h"
#include "ui/CommandLine.h"
#include "ui/MainDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTraceSink.h"
#include "ui/ResourceIconEngine.h"
#include "ui/SingleInstance.h"
#include "ui/StopSignals.h"
#include "ui/TrayIcon.h"

namespace ui {

namespace {

constexpr char kSocketsFailedText[] = "Windows sockets initialization failed.";
constexpr int kExitUsage = 2;

// The program's name as it was started, for its own lines on the terminal.
std::string programName = "client";
// What Qt said while the application opened its display, until it opened or failed.
std::vector<std::string> openingLines;

bool Unset(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr || *value == '\0';
}

// Why the display could not be opened, from what Qt said first.
std::string DisplayFailure(const QString& fatalText) {
    return openingLines.empty() ? fatalText.section('\n', 0, 0).toStdString()
                                : openingLines.front();
}

// Qt ends a failed connection to the display with abort(), after lines of its own; the user
// gets one line that says why, and status 1. Other lines of the moment are kept for later.
void OnOpeningMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
        openingLines.push_back(text.toStdString());
        return;
    }
    std::cerr << programName << ": cannot open the display: " << DisplayFailure(text) << std::endl;
    std::_Exit(1);
}

// --help, --version and a bad command line are answered before the display and the folder's
// files are touched; nullopt when the window is to open.
std::optional<int> AnswerCommandLine(int argc, char** argv, const EditionDescription& edition) {
    const CommandLine line = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.outcome) {
        case CommandLine::Outcome::Run:
            // Without any display named Qt would try each platform in turn, and the libraries
            // under it say so in lines of their own.
            if (!line.namesDisplay && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") &&
                Unset("QT_QPA_PLATFORM")) {
                std::cerr << programName << ": cannot open the display: neither DISPLAY nor "
                          << "WAYLAND_DISPLAY is set" << std::endl;
                return 1;
            }
            return std::nullopt;
        case CommandLine::Outcome::Help:
            std::cout << CommandLine::Usage(programName) << std::flush;
            return 0;
        case CommandLine::Outcome::Version: {
            const std::string version = edition.version.toStdString();
            std::cout << programName << " " << version;
            if (version != ACCESS_VERSION) {
                std::cout << " (access-client " << ACCESS_VERSION << ")";
            }
            std::cout << std::endl;
            return 0;
        }
        case CommandLine::Outcome::Invalid:
            std::cerr << programName << ": " << line.error << "\n"
                      << CommandLine::Usage(programName) << std::flush;
            return kExitUsage;
    }
    return std::nullopt;
}

// Says why the program does not start, on the screen and to whoever started it. A stop signal
// closes the box.
void RefuseHeldSession(const EditionDescription& edition, const QString& holder,
                       StopSignals& stopSignals) {
    const QString text = edition.sessionHeldFormat.arg(holder);
    std::cerr << text.toStdString() << std::endl;
    MessageBoxes::Run(
        QMessageBox::Critical, MainDialog::kErrorCaption, text, [&stopSignals](QMessageBox& box) {
            box.setWindowIcon(ResourceIconEngine::Icon(MainDialog::kWindowIcon));
            QObject::connect(&stopSignals, &StopSignals::stopRequested, &box, &QMessageBox::reject);
        });
}

}  // namespace

int Program::Run(int argc, char** argv, const EditionDescription& edition) {
    if (argc > 0) {
        programName = std::filesystem::path(argv[0]).filename().string();
    }
    if (const std::optional<int> status = AnswerCommandLine(argc, argv, edition)) {
        return *status;
    }
    platform::ProcessMemory::KeepPrivate();
    const QtMessageHandler previousHandler = qInstallMessageHandler(OnOpeningMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const std::string& line : openingLines) {
        qWarning("%s", line.c_str());
    }
    QtTraceSink traceSink;
    QApplication::setApplicationVersion(edition.version);
    QGuiApplication::setDesktopFileName(edition.desktopFileName);
    // The window hides to the tray and message boxes come and go; only the close path ends
    // the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // From the first moment: a stop signal that comes while the window is being built, after
    // its login has gone out, must still take the close path rather than end the process.
    StopSignals stopSignals;

    // Without a usable IPv4 datagram socket nothing can work; say so before any window opens.
    if (!platform::UdpSocket::Open()) {
        MessageBoxes::Run(QMessageBox::Information, QString(), kSocketsFailedText);
        return 1;
    }

    // Before the window: a second copy must not touch the files or log in.
    SingleInstance instance(edition.rules.name);
    if (instance.HandOverToRunningCopy()) {
        return 0;
    }
    // Nor may the window of another edition, or a session without a window, in this folder.
    const platform::DirectoryLock lock(edition.rules.program);
    if (!lock.held()) {
        RefuseHeldSession(edition, QString::fromStdString(lock.holder()), stopSignals);
        return 1;
    }

    MainDialog window(edition, platform::SystemClock(), platform::SleepMonitors::OpenSystem());
    // The holder of the folder's session tells programs that ask how it goes.
    if (const std::optional<std::string> place = control::StatusPublisher::Place()) {
        window.controller().PublishStatusAt(*place, edition.rules.program);
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &window.trayIcon(),
                     &TrayIcon::RestoreWindow);
    QObject::connect(&window, &MainDialog::closed, &application, &QApplication::quit);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, &QWidget::close);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.close(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &window, &MainDialog::ClosePath);
    window.show();
    return QApplication::exec();
}

}  // namespace ui
