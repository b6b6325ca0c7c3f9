// The tray menu's D-Bus methods, which any process on the session bus may call: a host's
// ordinary call against a hostile one of about a megabyte. Both should cost about the same.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include <memory>

#include "ui/DBusMenuExporter.h"
#include "ui/MenuTemplate.h"
#include "ui/TrayIcon.h"

namespace {

struct ExportedMenu {
    ExportedMenu()
        : menu(
              ui::MenuTemplate::Load("current", ui::TrayIcon::kNotConnectedMenuId).Build(nullptr)) {
        exporter.SetMenu(menu.get());
    }

    std::unique_ptr<QMenu> menu;
    ui::DBusMenuExporter exporter;
};

// ids: how many item ids the call names (the menu's own ones first); names: how many
// property names.
void BM_GetGroupProperties(benchmark::State& state) {
    ExportedMenu exported;
    QList<int> ids = {0, 32773, 32772, 32771};
    for (int id = 1; ids.size() < state.range(0); ++id) {
        ids.append(id);
    }
    QStringList names = {"label", "enabled", "visible", "type"};
    while (names.size() < state.range(1)) {
        names.append(QString("name-%1").arg(names.size()));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(exported.exporter.GetGroupProperties(ids, names));
    }
}
// What a host sends, and the megabyte call that once held the window for 36 s.
BENCHMARK(BM_GetGroupProperties)->Args({4, 4})->Args({200'000, 10'000});

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
