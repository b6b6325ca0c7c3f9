#pragma once

#include <QFontMetrics>
#include <QRect>

namespace ui {

// Converts dialog units to pixels. A horizontal dialog unit is a quarter of the font's average
// character width, a vertical one an eighth of its height, so a template keeps its proportions
// whatever font and resolution it meets.
class DialogUnits {
public:
    DialogUnits(int baseX, int baseY);

    // The base units of a font as Windows takes them: the average advance of 'A'-'Z' and
    // 'a'-'z' rounded to whole pixels, and the font's height.
    static DialogUnits FromFontMetrics(const QFontMetrics& metrics);

    // Each coordinate converts on its own, rounded to the nearest pixel.
    QRect ToPixels(const QRect& units) const;

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

private:
    int baseX_;
    int baseY_;
};

}  // namespace ui
