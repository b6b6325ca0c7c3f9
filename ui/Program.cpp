#include "ui/Program.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

#include "access/StatusPublisher.h"
#include "platform/Clock.h"
#include "platform/DirectoryLock.h"
#include "platform/LogindSleepMonitor.h"
#include "platform/ProcessMemory.h"
#include "platform/UdpSocket.h"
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
    platform::ProcessMemory::KeepPrivate();
    QApplication application(argc, argv);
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

    MainDialog window(edition, platform::SystemClock(), platform::LogindSleepMonitor::Open());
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
