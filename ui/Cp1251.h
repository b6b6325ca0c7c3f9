#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ui {

// The one place where bytes meet text. Files, the wire and operator messages carry
// Windows-1251 bytes; widgets show and return QString.
class Cp1251 {
public:
    static QString ToQString(std::string_view bytes);
    // The same with each CR LF as the single line feed a text box takes, in one pass however
    // long the text.
    static QString ToPlainText(std::string_view bytes);
    // A character the code page lacks becomes '?'.
    static std::string FromQString(const QString& text);
};

}  // namespace ui
