/*
 * Converts rectangles in dialog units to pixels, using base units taken from a font's letter
 * advances and height. Each coordinate scales independently and is rounded half away from zero.
 */
#include "ui/DialogUnits.h"

namespace ui {

namespace {

// A base unit spans 4 horizontal or 8 vertical dialog units.
constexpr int kUnitsPerBaseX = 4;
constexpr int kUnitsPerBaseY = 8;
constexpr int kAlphabetLength = 26;

// value * base / divisor rounded half away from zero.
int MulDiv(int value, int base, int divisor) {
    // The product is computed in long long so that value times base cannot overflow int. For
    // example, 7 * 6 / 4 gives (42+2)/4 = 11, and -7 * 6 / 4 gives (-42-2)/4 = -11.
    const long long product = static_cast<long long>(value) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

DialogUnits::DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

DialogUnits DialogUnits::FromFontMetrics(const QFontMetrics& metrics) {
    int total = 0;
    for (int letter = 0; letter < kAlphabetLength; ++letter) {
        total += metrics.horizontalAdvance(QChar('A' + letter));
        total += metrics.horizontalAdvance(QChar('a' + letter));
    }
    // total / 26 is twice the average advance, and adding 1 then halving rounds it. For example, a
    // total of 390 gives 15, then (15+1)/2 = 8 for an average of 7.5.
    return DialogUnits((total / kAlphabetLength + 1) / 2, metrics.height());
}

QRect DialogUnits::ToPixels(const QRect& units) const {
    return QRect(MulDiv(units.x(), baseX_, kUnitsPerBaseX),
                 MulDiv(units.y(), baseY_, kUnitsPerBaseY),
                 MulDiv(units.width(), baseX_, kUnitsPerBaseX),
                 MulDiv(units.height(), baseY_, kUnitsPerBaseY));
}

}  // namespace ui
