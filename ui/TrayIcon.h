#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>
#include <string>

#include "ui/EditionDescription.h"

namespace ui {

class StatusNotifierItem;

// The program's icon in the desktop's tray with its two faces: not connected (image 130, menu
// 131) and connected (image 129, menu 132), and the window it stands for, which hides into
// the tray when minimised and comes back from it. On a StatusNotifierItem host the icon and
// the menu go over D-Bus and the host draws them; on X11 without one, Qt's tray icon docks
// into an XEmbed tray, the menu opens on the right button and a double click restores the
// window. Trays are followed as they come and go for the whole run. Without a tray the window
// is never hidden, as nothing could bring it back, and a window hidden into a tray that goes
// away comes back.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    static constexpr int kNotConnectedMenuId = 131;
    static constexpr int kConnectedMenuId = 132;
    static constexpr int kConnectedIcon = 129;
    static constexpr int kNotConnectedIcon = 130;
    // The commands of the two menus.
    static constexpr int kExitCommand = 32771;
    static constexpr int kRestoreCommand = 32772;
    static constexpr int kConnectCommand = 32773;
    static constexpr int kConnectedExitCommand = 32774;
    static constexpr int kConnectedRestoreCommand = 32775;
    static constexpr int kDisconnectCommand = 32776;

    // The icon stands for window, whose caption names it where the host lists it.
    TrayIcon(const EditionDescription& edition, QWidget* window);
    ~TrayIcon() override;

    // Puts the icon into the tray, or takes it out for good.
    void Show();
    void Remove();
    void SetConnected(bool connected);

    QMenu* currentMenu() const { return currentMenu_; }
    QString toolTip() const { return toolTip_; }
    // Shown and not removed; whether a tray host draws it is IsAvailable().
    bool isVisible() const { return shown_; }
    // Whether a tray shows the icon, so that a window hidden now can be brought back.
    bool IsAvailable() const;
    // Hides the window when a tray can bring it back; false when it stays.
    bool HideWindow();
    void RestoreWindow();
    bool onStatusNotifierHost() const;
    // Qt's icon for an XEmbed tray, made when first needed: null while a StatusNotifierItem
    // host shows the icon, and always on Wayland, which has no XEmbed tray.
    QSystemTrayIcon* systemTrayIcon() const { return systemTrayIcon_; }

signals:
    // The commands chosen from either menu that are the window's; "Restore" is the icon's own.
    void exitChosen();
    void connectChosen();
    void disconnectChosen();

protected:
    // Follows the window's minimising.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A menu of the edition's, whose commands go to OnCommand. It lives as long as the icon, so
    // one that is open when the face changes stays usable and its command is handled as usual.
    std::unique_ptr<QMenu> BuildMenu(int id);
    void OnCommand(int command);
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The image of the face shown now.
    const QIcon& CurrentImage() const;
    // A tray came or went: the XEmbed icon stands in while no StatusNotifierItem host shows the
    // item, and a window hidden into a tray that went away comes back.
    void OnTrayChanged();

    QWidget* window_;
    QString toolTip_;
    // Whose menu templates.
    std::string menuSet_;
    std::unique_ptr<QMenu> notConnectedMenu_;
    // Built at the first access, not before the first paint.
    std::unique_ptr<QMenu> connectedMenu_;
    QMenu* currentMenu_ = nullptr;
    QIcon connectedImage_;
    QIcon notConnectedImage_;
    StatusNotifierItem* item_ = nullptr;
    QSystemTrayIcon* systemTrayIcon_ = nullptr;
    // The host's token for the next restore, on Wayland.
    QString activationToken_;
    bool shown_ = false;
    bool connected_ = false;
    bool windowHidden_ = false;
};

}  // namespace ui
