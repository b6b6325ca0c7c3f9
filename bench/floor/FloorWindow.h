#pragma once

#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>

class QTreeWidget;

// The least a window like the client's main window can cost: the same widgets, a tray icon
// and a one-second tick that polls a UDP socket, with nothing behind them. The benchmarks
// compare the client with it.
class FloorWindow : public QDialog {
public:
    static constexpr int kTickMilliseconds = 1000;
    // As often as the server's statistics come to a logged-in client.
    static constexpr int kReplyMilliseconds = 30000;
    static constexpr int kTrafficRows = 3;

    // traffic: the list holds three rows whose figures change at each would-be reply, as a
    // logged-in client's do on a line in use.
    explicit FloorWindow(bool traffic);
    ~FloorWindow() override;

    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One readiness poll with a zero time-out, as the client's tick makes.
    void OnTick();
    // New figures in the second column of every row.
    void OnReply();

    int socket_;
    QSystemTrayIcon tray_;
    QTimer tickTimer_;
    QTimer replyTimer_;
    QTreeWidget* tree_;
    int replies_ = 0;
    bool painted_ = false;
};
