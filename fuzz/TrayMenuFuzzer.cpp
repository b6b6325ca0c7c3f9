// Calls to the tray's menu and item from any process on the session bus, made of arbitrary
// bytes: every call is answered from what the menu holds, whatever ids and names it carries.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QApplication>
#include <QDBusVariant>
#include <QMenu>

#include "ui/DBusMenuExporter.h"
#include "ui/MenuTemplate.h"
#include "ui/StatusNotifierItem.h"
#include "ui/TrayIcon.h"

namespace {

// Ids a host would name: the root, the separators and the commands of both faces.
constexpr int kKnownIds[] = {0, 1, 2, 32771, 32772, 32773, 32774, 32775, 32776};
// Bounds list lengths: Ids() asks for Byte() * 3 % kListLimit entries, a multiple of three from 0
// to 597; a byte of 199 gives 597, 200 gives 0 and 255 gives 165.
constexpr int kListLimit = 600;

// Hands out the input as call arguments, in order; once the bytes run out every read yields zero,
// so a call begun near the end still gets all its arguments.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Done() const { return position_ >= size_; }
    std::uint8_t Byte() { return Done() ? 0 : data_[position_++]; }

    // Mostly ids the menu has, so that calls reach past the look-ups.
    int Id() {
        // Kinds below 0xC0, three in four, pick a known id by remainder: kind 10 gives
        // kKnownIds[10 % 9], which is 1.
        const std::uint8_t kind = Byte();
        if (kind < 0xC0) {
            return kKnownIds[kind % std::size(kKnownIds)];
        }
        // Otherwise the next four bytes, the first one highest, make any int: 0x80 00 00 01 makes
        // a negative id. Shifting as unsigned keeps the left shift from overflowing a signed int.
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            value = static_cast<int>(static_cast<unsigned>(value) << 8 | Byte());
        }
        return value;
    }

    QString Text() {
        QByteArray bytes;
        // At most 23 bytes, and fewer when the input ends first.
        for (std::uint8_t length = Byte() % 24; length > 0 && !Done(); --length) {
            bytes.append(static_cast<char>(Byte()));
        }
        return QString::fromUtf8(bytes);
    }

    QList<int> Ids() {
        QList<int> ids;
        // Once the input is exhausted, every further Id() is kKnownIds[0], which is 0.
        for (int count = Byte() * 3 % kListLimit; count > 0; --count) {
            ids.append(Id());
        }
        return ids;
    }

    QStringList Names() {
        static const QStringList known = {"label", "enabled", "visible", "type",
                                          "children-display"};
        QStringList names;
        for (int count = Byte() % 40; count > 0; --count) {
            const std::uint8_t kind = Byte();
            // Bytes below 0x80 name a property the menu knows; the others read a free name of up
            // to 23 bytes.
            names.append(kind < 0x80 ? known[kind % known.size()] : Text());
        }
        return names;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "TrayMenuFuzzer";
    static char* argv[] = {name, nullptr};
    // No display and no bus: the calls are made here, as the bus would deliver them.
    static const bool environment = [] {
        // Set before the QApplication below is built, since static locals start in the order
        // control reaches them; the bus address names no socket, so nothing connects to a real
        // bus.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        return true;
    }();
    static_cast<void>(environment);
    static QApplication application(argc, argv);
    static auto newMenu = [](int id) {
        return std::unique_ptr<QMenu>(ui::MenuTemplate::Load("current", id).Build(nullptr));
    };
    // Both menus are built once and kept across inputs; each input starts with the first, and case
    // 7 swaps between them.
    static std::unique_ptr<QMenu> menus[] = {newMenu(ui::TrayIcon::kNotConnectedMenuId),
                                             newMenu(ui::TrayIcon::kConnectedMenuId)};
    static ui::DBusMenuExporter exporter;
    static ui::StatusNotifierItem item("fuzz", "Fuzz", "Fuzz");
    // The checks below expect no layout with more children than this and no group query with more
    // than one entry beyond it.
    constexpr qsizetype kMenuItems = 4;

    Reader reader(data, size);
    exporter.SetMenu(menus[0].get());
    while (!reader.Done()) {
        // Nine kinds of call, and remainder 8 goes to the notifier item rather than the exporter.
        switch (reader.Byte() % 9) {
            case 0: {
                ui::DBusMenuLayoutItem layout;
                exporter.GetLayout(reader.Id(), reader.Id(), reader.Names(), layout);
                Check(layout.children.size() <= kMenuItems);
                break;
            }
            case 1:
                Check(exporter.GetGroupProperties(reader.Ids(), reader.Names()).size() <=
                      kMenuItems + 1);
                break;
            case 2:
                exporter.GetProperty(reader.Id(), reader.Text());
                break;
            case 3:
                exporter.Event(reader.Id(), reader.Byte() < 0x80 ? "clicked" : reader.Text(),
                               QDBusVariant(reader.Text()), reader.Byte());
                break;
            case 4: {
                ui::DBusMenuEventList events;
                for (int count = reader.Byte() % 8; count > 0; --count) {
                    events.append({reader.Id(), "clicked", QDBusVariant(0), 0});
                }
                // Every event names a click; the reply lists at most as many entries as went in.
                Check(exporter.EventGroup(events).size() <= events.size());
                break;
            }
            case 5:
                exporter.AboutToShow(reader.Id());
                break;
            case 6: {
                QList<int> idErrors;
                const QList<int> ids = reader.Ids();
                // The call fills idErrors, which can name no more ids than were asked about.
                exporter.AboutToShowGroup(ids, idErrors);
                Check(idErrors.size() <= ids.size());
                break;
            }
            case 7:
                exporter.SetMenu(menus[reader.Byte() % 2].get());
                break;
            default:
                item.ProvideXdgActivationToken(reader.Text());
                item.Activate(reader.Id(), reader.Id());
                item.ContextMenu(reader.Id(), reader.Id());
                item.Scroll(reader.Id(), reader.Text());
                break;
        }
        // The clicks chosen are carried out as they would be after the call's answer.
        QCoreApplication::processEvents();
    }
    return 0;
}
