/*
 * Builds a fixed-size dialog whose line edits, group box, labels and buttons are placed from the
 * constant tables below, plus a two-column tree, a tray icon and a one-second timer that polls a
 * UDP socket without waiting. With traffic on, the tree gets rows whose second column is rewritten
 * at once and then at every reply-timer timeout. The first paint writes a debug line and a
 * "first-paint" stamp, once only. The socket is opened in the constructor's initializer list and
 * closed in the destructor when opening succeeded.
 */
#include "bench/floor/FloorWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "platform/BenchStamp.h"

namespace {

// The client's category, so that both pay the same for the start-up trace.
Q_LOGGING_CATEGORY(lcUi, "access.ui", QtWarningMsg)

constexpr QSize kWindowSize(308, 370);
// Side of the square tray pixmap, in pixels.
constexpr int kTrayIconSize = 16;
// One column for the row name and one for its figure.
constexpr int kTreeColumns = 2;

// Roughly where the client's window has its controls, in pixels.
struct Control {
    // An empty text gives an empty widget, as for the two edits and the icon-sized label.
    const char* text;
    QRect geometry;
};

// The two edits sit beside the Login: and Password: labels, three pixels higher.
constexpr std::array kEdits = {
    Control{"", QRect(72, 19, 108, 20)},
    Control{"", QRect(72, 48, 108, 20)},
};
constexpr std::array kLabels = {
    Control{"Login:", QRect(18, 22, 38, 13)},
    Control{"Password:", QRect(18, 51, 52, 13)},
    Control{"Traffic direction", QRect(96, 91, 120, 13)},
    Control{"State:", QRect(18, 159, 57, 13)},
    Control{"", QRect(96, 156, 21, 20)},
    Control{"Balance:", QRect(33, 328, 39, 15)},
    Control{"0.0", QRect(81, 328, 69, 13)},
    Control{"Quota:", QRect(165, 328, 33, 13)},
    Control{"0.0", QRect(207, 328, 69, 13)},
};
constexpr std::array kButtons = {
    Control{"Settings", QRect(208, 19, 84, 23)}, Control{"Pager", QRect(208, 48, 84, 23)},
    Control{"Local", QRect(15, 117, 81, 23)},    Control{"Local + city", QRect(111, 117, 90, 23)},
    Control{"World", QRect(213, 117, 81, 23)},   Control{"Disconnect", QRect(174, 156, 120, 23)},
};
constexpr Control kGroupBox{"Statistics", QRect(15, 191, 277, 163)};
constexpr QRect kTreeGeometry(30, 214, 247, 101);

// Every widget gets the window as parent, so Qt deletes it with the window; Widget must have a
// (QString, QWidget*) constructor.
template <typename Widget, std::size_t count>
void AddControls(QWidget* window, const std::array<Control, count>& controls) {
    for (const Control& control : controls) {
        auto* widget = new Widget(QString::fromUtf8(control.text), window);
        widget->setGeometry(control.geometry);
    }
}

// A plain dark-red square, so the tray has an icon without reading any file.
QIcon TrayImage() {
    QPixmap image(kTrayIconSize, kTrayIconSize);
    image.fill(Qt::darkRed);
    return QIcon(image);
}

}  // namespace

// Members are built in declaration order, socket_ before tree_, which is parented to the dialog
// and so deleted with it.
FloorWindow::FloorWindow(bool traffic)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), tree_(new QTreeWidget(this)) {
    setWindowTitle("Floor");
    setFixedSize(kWindowSize);
    AddControls<QLineEdit>(this, kEdits);
    // The group box first, so that the list drawn over it stays on top.
    AddControls<QGroupBox>(this, std::array{kGroupBox});
    AddControls<QLabel>(this, kLabels);
    AddControls<QPushButton>(this, kButtons);
    tree_->setColumnCount(kTreeColumns);
    tree_->setGeometry(kTreeGeometry);
    if (traffic) {
        for (int row = 0; row < kTrafficRows; ++row) {
            new QTreeWidgetItem(tree_, {QString("Class %1").arg(row), QString()});
        }
        // The first call fills the figures before the first timeout: replies_ becomes 1, so row 0
        // shows 0.06 and row 2 shows 0.19.
        OnReply();
        connect(&replyTimer_, &QTimer::timeout, this, &FloorWindow::OnReply);
        replyTimer_.start(kReplyMilliseconds);
    }

    tray_.setIcon(TrayImage());
    tray_.setToolTip(windowTitle());
    tray_.show();

    connect(&tickTimer_, &QTimer::timeout, this, &FloorWindow::OnTick);
    tickTimer_.start(kTickMilliseconds);
    // The window keeps the focus, as the client's does: no caret blinks in the first box.
    setFocus();
}

FloorWindow::~FloorWindow() {
    // socket() returns -1 on failure, so only a descriptor that was opened is closed.
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

// painted_ limits the stamp to the first paint, while the dialog still paints every time.
void FloorWindow::paintEvent(QPaintEvent* event) {
    if (!painted_) {
        painted_ = true;
        qCDebug(lcUi) << "first paint";
        platform::BenchStamp::Mark("first-paint");
    }
    QDialog::paintEvent(event);
}

// Each figure is replies × (row + 1) × 0.0625, shown with two decimals.
void FloorWindow::OnReply() {
    ++replies_;
    for (int row = 0; row < tree_->topLevelItemCount(); ++row) {
        tree_->topLevelItem(row)->setText(1,
                                          QString::number(replies_ * (row + 1) * 0.0625, 'f', 2));
    }
}

// A zero time-out keeps the tick from blocking the event loop; the poll's result is not used.
void FloorWindow::OnTick() {
    pollfd entry{socket_, POLLIN, 0};
    ::poll(&entry, 1, 0);
}
