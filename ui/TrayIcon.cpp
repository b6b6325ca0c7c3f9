#include "ui/TrayIcon.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include "ui/LogCategories.h"
#include "ui/MenuTemplate.h"
#include "ui/StatusNotifierItem.h"
#include "ui/UiResources.h"

namespace ui {

namespace {

// Only X11 lets a program place a pop-up menu anywhere on the screen.
bool MayPlacePopUps() {
    return QGuiApplication::platformName() == "xcb";
}

}  // namespace

TrayIcon::TrayIcon(const EditionDescription& edition, QWidget* window)
    : QObject(window),
      window_(window),
      toolTip_(edition.trayTip),
      notConnectedMenu_(MenuTemplate::Load(edition.rules.name, kNotConnectedMenuId).Build(nullptr)),
      connectedMenu_(MenuTemplate::Load(edition.rules.name, kConnectedMenuId).Build(nullptr)),
      currentMenu_(notConnectedMenu_.get()),
      connectedImage_(UiResources::Icon(kConnectedIcon)),
      notConnectedImage_(UiResources::Icon(kNotConnectedIcon)) {
    // Both menus live as long as the icon, so one that is open when the face changes stays
    // usable and its command is handled as usual.
    for (QMenu* menu : {notConnectedMenu_.get(), connectedMenu_.get()}) {
        connect(menu, &QMenu::triggered, this,
                [this](QAction* action) { emit commandChosen(action->data().toInt()); });
    }
    window_->installEventFilter(this);
    if (StatusNotifierItem::HostAvailable()) {
        qCDebug(lcUi) << "tray: a StatusNotifierItem host";
        item_ =
            new StatusNotifierItem(edition.desktopFileName, window_->windowTitle(), toolTip_, this);
        item_->SetIcon(notConnectedImage_);
        item_->SetMenu(currentMenu_);
        connect(item_, &StatusNotifierItem::activated, this, &TrayIcon::RestoreWindow);
        connect(item_, &StatusNotifierItem::contextMenuRequested, this,
                [this](const QPoint& position) {
                    if (MayPlacePopUps()) {
                        currentMenu_->popup(position);
                    }
                });
        return;
    }
    systemTrayIcon_ = new QSystemTrayIcon(notConnectedImage_, this);
    systemTrayIcon_->setToolTip(toolTip_);
    connect(systemTrayIcon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::Show() {
    shown_ = true;
    if (item_ != nullptr) {
        item_->Register();
    } else {
        systemTrayIcon_->show();
    }
}

void TrayIcon::Remove() {
    shown_ = false;
    if (item_ != nullptr) {
        item_->Unregister();
    } else {
        systemTrayIcon_->hide();
    }
}

void TrayIcon::SetConnected(bool connected) {
    currentMenu_ = connected ? connectedMenu_.get() : notConnectedMenu_.get();
    const QIcon& image = connected ? connectedImage_ : notConnectedImage_;
    if (item_ != nullptr) {
        item_->SetIcon(image);
        item_->SetMenu(currentMenu_);
    } else {
        systemTrayIcon_->setIcon(image);
    }
}

bool TrayIcon::IsAvailable() const {
    if (!shown_) {
        return false;
    }
    if (item_ != nullptr) {
        return item_->isRegistered();
    }
    // On X11 asking whether a tray exists is a round trip to the display server; an icon that
    // has docked into one knows its place without asking.
    if (QGuiApplication::platformName() == "xcb") {
        return systemTrayIcon_->geometry().isValid();
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Context) {
        currentMenu_->popup(QCursor::pos());
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        RestoreWindow();
    }
}

bool TrayIcon::HideWindow() {
    if (!IsAvailable()) {
        return false;
    }
    // Only hidden: changing the window's state now would make the display server map it again.
    // The minimised state is dropped when the window is restored.
    window_->hide();
    return true;
}

void TrayIcon::RestoreWindow() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowStateChange &&
        window_->isMinimized() && IsAvailable()) {
        // Hidden once the state change is through; the tray brings the window back.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window_->isMinimized()) {
                    HideWindow();
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
