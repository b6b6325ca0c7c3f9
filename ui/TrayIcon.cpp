#include "ui/TrayIcon.h"

#include <QAction>
#include <QCursor>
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

TrayIcon::TrayIcon(const EditionDescription& edition, const QString& title, QObject* parent)
    : QObject(parent),
      toolTip_(edition.trayTip),
      notConnectedMenu_(MenuTemplate::Load(edition.edition, kNotConnectedMenuId).Build(nullptr)),
      connectedMenu_(MenuTemplate::Load(edition.edition, kConnectedMenuId).Build(nullptr)),
      currentMenu_(notConnectedMenu_.get()),
      connectedImage_(UiResources::Icon(kConnectedIcon)),
      notConnectedImage_(UiResources::Icon(kNotConnectedIcon)) {
    // Both menus live as long as the icon, so one that is open when the face changes stays
    // usable and its command is handled as usual.
    for (QMenu* menu : {notConnectedMenu_.get(), connectedMenu_.get()}) {
        connect(menu, &QMenu::triggered, this,
                [this](QAction* action) { emit commandChosen(action->data().toInt()); });
    }
    if (StatusNotifierItem::HostAvailable()) {
        qCDebug(lcUi) << "tray: a StatusNotifierItem host";
        item_ = new StatusNotifierItem(edition.desktopFileName, title, toolTip_, this);
        item_->SetIcon(notConnectedImage_);
        item_->SetMenu(currentMenu_);
        connect(item_, &StatusNotifierItem::activated, this, &TrayIcon::restoreRequested);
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
    return item_ != nullptr ? item_->isRegistered() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Context) {
        currentMenu_->popup(QCursor::pos());
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        emit restoreRequested();
    }
}

}  // namespace ui
