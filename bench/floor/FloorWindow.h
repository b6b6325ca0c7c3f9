#pragma once

#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>

// The least a window like the client's main window can cost: the same widgets, a tray icon
// and a one-second tick that polls a UDP socket, with nothing behind them. The benchmarks
// compare the client with it.
class FloorWindow : public QDialog {
public:
    static constexpr int kTickMilliseconds = 1000;

    FloorWindow();
    ~FloorWindow() override;

    FloorWindow(const FloorWindow&) = delete;
    FloorWindow& operator=(const FloorWindow&) = delete;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One readiness poll with a zero time-out, as the client's tick makes.
    void OnTick();

    int socket_;
    QSystemTrayIcon tray_;
    QTimer tickTimer_;
    bool painted_ = false;
};
