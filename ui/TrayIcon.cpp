#include "ui/TrayIcon.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include "ui/LogCategories.h"
#include "ui/MenuTemplate.h"
#include "ui/ResourceIconEngine.h"
#include "ui/StatusNotifierItem.h"

namespace ui {

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == "xcb";
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith("wayland");
}

}  // namespace

TrayIcon::TrayIcon(const EditionDescription& edition, QWidget* window)
    : QObject(window),
      window_(window),
      toolTip_(edition.trayTip),
      menuSet_(edition.rules.name),
      notConnectedMenu_(BuildMenu(kNotConnectedMenuId)),
      currentMenu_(notConnectedMenu_.get()),
      connectedImage_(ResourceIconEngine::Icon(kConnectedIcon)),
      notConnectedImage_(ResourceIconEngine::Icon(kNotConnectedIcon)),
      item_(
          new StatusNotifierItem(edition.desktopFileName, window->windowTitle(), toolTip_, this)) {
    window_->installEventFilter(this);
    item_->SetIcon(notConnectedImage_);
    item_->SetMenu(currentMenu_);
    connect(item_, &StatusNotifierItem::activated, this, &TrayIcon::RestoreWindow);
    connect(item_, &StatusNotifierItem::contextMenuRequested, this, [this](const QPoint& position) {
        // Only X11 lets a program place a pop-up menu anywhere on the screen.
        if (OnX11()) {
            currentMenu_->popup(position);
        }
    });
    connect(item_, &StatusNotifierItem::activationTokenProvided, this,
            [this](const QString& token) { activationToken_ = token; });
    connect(item_, &StatusNotifierItem::hostingChanged, this, &TrayIcon::OnTrayChanged);
}

TrayIcon::~TrayIcon() = default;

std::unique_ptr<QMenu> TrayIcon::BuildMenu(int id) {
    std::unique_ptr<QMenu> menu(MenuTemplate::Load(menuSet_, id).Build(nullptr));
    connect(menu.get(), &QMenu::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
    return menu;
}

void TrayIcon::Show() {
    shown_ = true;
    item_->Register();
    OnTrayChanged();
}

void TrayIcon::Remove() {
    shown_ = false;
    item_->Unregister();
    if (systemTrayIcon_ != nullptr) {
        systemTrayIcon_->hide();
    }
}

void TrayIcon::SetConnected(bool connected) {
    if (connected && !connectedMenu_) {
        connectedMenu_ = BuildMenu(kConnectedMenuId);
    }
    connected_ = connected;
    currentMenu_ = connected ? connectedMenu_.get() : notConnectedMenu_.get();
    item_->SetIcon(CurrentImage());
    item_->SetMenu(currentMenu_);
    if (systemTrayIcon_ != nullptr) {
        systemTrayIcon_->setIcon(CurrentImage());
    }
}

const QIcon& TrayIcon::CurrentImage() const {
    return connected_ ? connectedImage_ : notConnectedImage_;
}

bool TrayIcon::onStatusNotifierHost() const {
    return item_->hosting() == StatusNotifierItem::Hosting::Hosted;
}

bool TrayIcon::IsAvailable() const {
    if (!shown_) {
        return false;
    }
    if (onStatusNotifierHost()) {
        return true;
    }
    // Asking whether an X11 tray exists is a round trip to the display server; an icon that has
    // docked into one knows its place without asking.
    return systemTrayIcon_ != nullptr && systemTrayIcon_->isVisible() &&
           systemTrayIcon_->geometry().isValid();
}

void TrayIcon::OnTrayChanged() {
    if (!shown_) {
        return;
    }
    // Only once no host shows the item: a panel that hosts both kinds would show two icons. Qt
    // docks its icon into an XEmbed tray that starts later by itself.
    if (item_->hosting() == StatusNotifierItem::Hosting::NotHosted && OnX11()) {
        if (systemTrayIcon_ == nullptr) {
            systemTrayIcon_ = new QSystemTrayIcon(CurrentImage(), this);
            systemTrayIcon_->setToolTip(toolTip_);
            connect(systemTrayIcon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
        }
        systemTrayIcon_->show();
    } else if (systemTrayIcon_ != nullptr && onStatusNotifierHost()) {
        systemTrayIcon_->hide();
    }
    if (windowHidden_ && !IsAvailable()) {
        qCDebug(lcUi) << "tray: gone; the window comes back";
        RestoreWindow();
    }
}

void TrayIcon::OnCommand(int command) {
    switch (command) {
        case kExitCommand:
        case kConnectedExitCommand:
            emit exitChosen();
            break;
        case kRestoreCommand:
        case kConnectedRestoreCommand:
            RestoreWindow();
            break;
        case kConnectCommand:
            emit connectChosen();
            break;
        case kDisconnectCommand:
            emit disconnectChosen();
            break;
        default:
            break;
    }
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
    // The minimised state is dropped when the window is restored. Shown again, a dialog the
    // program never placed is centred anew; it comes back where the user last saw it.
    window_->setAttribute(Qt::WA_Moved);
    window_->hide();
    windowHidden_ = true;
    return true;
}

void TrayIcon::RestoreWindow() {
    windowHidden_ = false;
    if (OnWayland()) {
        // Wayland lets a program raise its window only with a token of the compositor's, which
        // the host hands over before its activation; Qt takes it from there at the next
        // activation and clears it.
        if (!activationToken_.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", activationToken_.toUtf8());
            activationToken_.clear();
        }
        // Nor does a compositor say that it minimised a window: mapped anew, the window shows
        // whatever became of it.
        if (window_->isVisible()) {
            window_->hide();
        }
    }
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
