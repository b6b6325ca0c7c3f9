/*
 * Reads a dialog template from JSON into a DialogTemplate and refuses any template that does not
 * match the expected shape exactly. Every helper reports only the first problem it finds, through
 * an error text that may be null, and returns false. Parse runs the helpers in a fixed order: the
 * document, the top-level keys, the scalar fields, the font, the styles, then each control in
 * turn. The labels are checked last, once every control is present, because a label may name a
 * control that comes later in the list. Load reads a template built into the program through
 * UiResources.
 */
#include "ui/DialogTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/UiResources.h"

namespace ui {

namespace {

using Kind = ControlTemplate::Kind;

// These are the keys a dialog may have; Parse passes the subset that must be present.
const QStringList kDialogKeys = {"id",     "caption", "x",      "y",        "width",
                                 "height", "font",    "styles", "controls", "labelFor"};
const QStringList kFontKeys = {"family", "pointSize"};
const QStringList kControlKeys = {"id",    "kind",   "text",   "x",     "y",
                                  "width", "height", "styles", "items", "labelFor"};
const QStringList kDialogStyles = {"popup",      "caption",     "sysMenu",
                                   "modalFrame", "minimizeBox", "appWindow"};
const QStringList kControlStyles = {
    "tabStop",     "staticEdge",  "border",       "default",  "multiLine", "readOnly",   "password",
    "autoHScroll", "autoVScroll", "hScroll",      "vScroll",  "noHideSel", "oemConvert", "left",
    "noWordWrap",  "blackFrame",  "dropDownList", "vertical", "report"};

// Kind names are matched case-sensitively, by a linear scan in ReadKind.
constexpr std::array<std::pair<const char*, Kind>, 8> kKinds = {{
    {"button", Kind::Button},
    {"edit", Kind::Edit},
    {"static", Kind::Static},
    {"checkBox", Kind::CheckBox},
    {"comboBox", Kind::ComboBox},
    {"scrollBar", Kind::ScrollBar},
    {"listView", Kind::ListView},
    {"groupBox", Kind::GroupBox},
}};

// Always returns false, so callers can write "return Fail(...)" or "found || Fail(...)".
bool Fail(QString* error, const QString& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Unknown keys are checked before missing ones. An object with both kinds of fault reports the
// unknown key.
bool CheckKeys(const QJsonObject& object, const QStringList& allowed, const QStringList& required,
               QString* error) {
    for (const QString& key : object.keys()) {
        if (!allowed.contains(key)) {
            return Fail(error, QString("unknown key \"%1\"").arg(key));
        }
    }
    for (const QString& key : required) {
        if (!object.contains(key)) {
            return Fail(error, QString("missing key \"%1\"").arg(key));
        }
    }
    return true;
}

// Leaves value as it is when the key is absent.
bool ReadInt(const QJsonObject& object, const QString& key, int& value, QString* error) {
    const QJsonValue field = object.value(key);
    if (field.isUndefined()) {
        return true;
    }
    // A non-number gives NaN, which fails the trunc comparison as well as isDouble. For example,
    // 12.5 is refused because trunc gives 12, and 3e9 is refused as larger than the int maximum.
    const double number = field.toDouble(std::nan(""));
    if (!field.isDouble() || number != std::trunc(number) ||
        number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return Fail(error, QString("\"%1\" is not a whole number").arg(key));
    }
    value = static_cast<int>(number);
    return true;
}

bool ReadString(const QJsonObject& object, const QString& key, QString& value, QString* error) {
    const QJsonValue field = object.value(key);
    if (field.isUndefined()) {
        return true;
    }
    if (!field.isString()) {
        return Fail(error, QString("\"%1\" is not a text").arg(key));
    }
    value = field.toString();
    return true;
}

// With allowed given, every text must be one of them.
bool ReadStrings(const QJsonObject& object, const QString& key, QStringList& values, QString* error,
                 const QStringList* allowed = nullptr) {
    const QJsonValue field = object.value(key);
    if (field.isUndefined()) {
        return true;
    }
    if (!field.isArray()) {
        return Fail(error, QString("\"%1\" is not a list").arg(key));
    }
    // Items are appended to whatever values already holds. Parse always passes a fresh object.
    for (const QJsonValue item : field.toArray()) {
        if (!item.isString()) {
            return Fail(error, QString("\"%1\" holds something other than texts").arg(key));
        }
        // Only style lists pass allowed, so this message names a style.
        if (allowed != nullptr && !allowed->contains(item.toString())) {
            return Fail(error, QString("unknown style \"%1\"").arg(item.toString()));
        }
        values.append(item.toString());
    }
    return true;
}

// A coordinate left out stays 0, and rect is written only when all four values are valid.
bool ReadRect(const QJsonObject& object, QRect& rect, QString* error) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!ReadInt(object, "x", x, error) || !ReadInt(object, "y", y, error) ||
        !ReadInt(object, "width", width, error) || !ReadInt(object, "height", height, error)) {
        return false;
    }
    // A zero size is accepted.
    if (width < 0 || height < 0) {
        return Fail(error, "negative size");
    }
    rect = QRect(x, y, width, height);
    return true;
}

bool ReadKind(const QJsonObject& object, Kind& kind, QString* error) {
    // A kind that is not a string reads as empty, so it matches no entry and is reported as
    // unknown kind "".
    const QString name = object.value("kind").toString();
    for (const auto& [kindName, value] : kKinds) {
        if (name == QLatin1String(kindName)) {
            kind = value;
            return true;
        }
    }
    return Fail(error, QString("unknown kind \"%1\"").arg(name));
}

bool ReadControl(const QJsonValue& value, ControlTemplate& control, QString* error) {
    if (!value.isObject()) {
        return Fail(error, "a control is not an object");
    }
    const QJsonObject object = value.toObject();
    // The && chain stops at the first failure. Key checks run first, so a misspelt key is reported
    // before any bad value.
    return CheckKeys(object, kControlKeys, {"kind", "x", "y", "width", "height"}, error) &&
           ReadInt(object, "id", control.id, error) && ReadKind(object, control.kind, error) &&
           ReadString(object, "text", control.text, error) &&
           ReadRect(object, control.rect, error) &&
           ReadStrings(object, "styles", control.styles, error, &kControlStyles) &&
           ReadStrings(object, "items", control.items, error) &&
           ReadInt(object, "labelFor", control.labelFor, error);
}

// A label must have a text to name its control by, and a control of the same dialog to name.
bool CheckLabel(const DialogTemplate& dialog, int labelFor, int labelId, const QString& text,
                QString* error) {
    // kNoId means the label names nothing, and nothing more is checked.
    if (labelFor == ControlTemplate::kNoId) {
        return true;
    }
    if (text.isEmpty()) {
        return Fail(error, QString("a label for %1 has no text").arg(labelFor));
    }
    // For the dialog, labelId is kNoId. Since labelFor is not kNoId here, the dialog can never be
    // refused as labelling itself.
    if (labelFor == labelId) {
        return Fail(error, QString("control %1 labels itself").arg(labelFor));
    }
    const bool found =
        std::any_of(dialog.controls.begin(), dialog.controls.end(),
                    [labelFor](const ControlTemplate& control) { return control.id == labelFor; });
    return found || Fail(error, QString("a label for %1, which is no control").arg(labelFor));
}

bool CheckLabels(const DialogTemplate& dialog, QString* error) {
    // The dialog's caption is the text that names its labelled control.
    if (!CheckLabel(dialog, dialog.labelFor, ControlTemplate::kNoId, dialog.caption, error)) {
        return false;
    }
    for (const ControlTemplate& control : dialog.controls) {
        if (!CheckLabel(dialog, control.labelFor, control.id, control.text, error)) {
            return false;
        }
    }
    return true;
}

// The font is required, and kFontKeys serves as both the allowed and the required keys, so family
// and pointSize must both be present.
bool ReadFont(const QJsonObject& object, DialogTemplate& dialog, QString* error) {
    const QJsonValue font = object.value("font");
    if (!font.isObject()) {
        return Fail(error, "\"font\" is not an object");
    }
    const QJsonObject fields = font.toObject();
    if (!CheckKeys(fields, kFontKeys, kFontKeys, error) ||
        !ReadString(fields, "family", dialog.fontFamily, error) ||
        !ReadInt(fields, "pointSize", dialog.fontPointSize, error)) {
        return false;
    }
    // A size of 0 or less is refused, even though ReadInt accepted it.
    return dialog.fontPointSize > 0 || Fail(error, "font size is not positive");
}

}  // namespace

std::optional<DialogTemplate> DialogTemplate::Parse(const QByteArray& json, QString* error) {
    // The parse error is checked, rather than the document, so that its own reason can be
    // reported.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        Fail(error, parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        Fail(error, "the template is not an object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    DialogTemplate dialog;
    // x, y, caption, styles and labelFor may be left out, and keep their member defaults.
    if (!CheckKeys(object, kDialogKeys, {"id", "width", "height", "font", "controls"}, error) ||
        !ReadInt(object, "id", dialog.id, error) ||
        !ReadString(object, "caption", dialog.caption, error) ||
        !ReadRect(object, dialog.rect, error) || !ReadFont(object, dialog, error) ||
        !ReadStrings(object, "styles", dialog.styles, error, &kDialogStyles) ||
        !ReadInt(object, "labelFor", dialog.labelFor, error)) {
        return std::nullopt;
    }
    const QJsonValue controls = object.value("controls");
    if (!controls.isArray()) {
        Fail(error, "\"controls\" is not a list");
        return std::nullopt;
    }
    // Each control is compared with all earlier ones, so the first repeated id is the one
    // reported.
    for (const QJsonValue value : controls.toArray()) {
        ControlTemplate control;
        if (!ReadControl(value, control, error)) {
            return std::nullopt;
        }
        for (const ControlTemplate& earlier : dialog.controls) {
            // Controls whose id is kNoId are exempt, so any number of them may share it.
            if (control.id != ControlTemplate::kNoId && earlier.id == control.id) {
                Fail(error, QString("control id %1 used twice").arg(control.id));
                return std::nullopt;
            }
        }
        dialog.controls.push_back(std::move(control));
    }
    // This runs only after every control has been added, so labels that point forward resolve.
    if (!CheckLabels(dialog, error)) {
        return std::nullopt;
    }
    return dialog;
}

// The path comes from the edition name and the id, and the same id goes to LoadTemplate.
DialogTemplate DialogTemplate::Load(std::string_view edition, int id) {
    return UiResources::LoadTemplate<DialogTemplate>(UiResources::DialogPath(edition, id), id);
}

}  // namespace ui
