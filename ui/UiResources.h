#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace ui {

// The files compiled into the program: dialog and menu templates of both editions and the icons,
// each named by its resource id.
class UiResources {
public:
    // Each icon comes drawn at these sizes, so trays and panels at any scale draw it crisply.
    static constexpr std::array kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
    // The largest size an icon lists as its own: what title bars, task bars and trays draw.
    // Every listed size is decoded and sent to the display server with each window and over
    // the bus with each tray face; a launcher or a task switcher that wants a larger image finds
    // it in the installed theme by the desktop entry's name.
    static constexpr int kLargestListedIconSize = 64;

    // Each edition's templates lie in a folder named after it.
    static QString DialogPath(std::string_view edition, int id);
    static QString MenuPath(std::string_view edition, int id);
    static QString IconPath(int id, int size);

    // A compiled-in template (a dialog or a menu) that must carry the given id. A missing or
    // broken one is a defect of the build itself: the program ends with the reason.
    template <typename Template>
    static Template LoadTemplate(const QString& path, int id) {
        QString error;
        const std::optional<Template> loaded = Template::Parse(Read(path), &error);
        if (!loaded) {
            Broken(path, error);
        }
        if (loaded->id != id) {
            Broken(path, QString("it holds resource %1").arg(loaded->id));
        }
        return *loaded;
    }

private:
    [[noreturn]] static void Broken(const QString& path, const QString& reason);
    static QByteArray Read(const QString& path);
};

}  // namespace ui
