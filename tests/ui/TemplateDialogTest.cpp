/*
 * Tests for the template dialog layer. A JSON dialog template is parsed into a DialogTemplate,
 * either from kEveryKind or from a shipped template loaded by edition and id. A TemplateDialog is
 * built from it, and the tests check the widgets it creates: pixel geometry from the dialog font's
 * units, widget class and settings for each kind and style, accessible names and label relations,
 * and a tab order that follows template order. Other cases check that the parser refuses malformed
 * templates, that Cp1251 conversion round-trips, that the icon resources exist, and how Enter and
 * Esc close the dialog. Each data-driven slot reads its rows from the like-named _data slot
 * through QTest columns.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/Cp1251.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIconEngine.h"
#include "ui/TemplateDialog.h"

using ui::ControlTemplate;
using ui::Cp1251;
using ui::DialogTemplate;
using ui::DialogUnits;
using ui::TemplateDialog;

namespace {

// Every kind of control, in a font that is installed everywhere the tests run.
constexpr char kEveryKind[] = R"({
  "id": 900, "caption": "Проба", "x": 0, "y": 0, "width": 200, "height": 160,
  "font": {"family": "DejaVu Sans", "pointSize": 9},
  "styles": ["popup", "caption", "sysMenu", "modalFrame"], "labelFor": 11,
  "controls": [
    {"id": 1, "kind": "button", "text": "OK", "x": 150, "y": 7, "width": 43, "height": 14,
     "styles": ["default", "tabStop"]},
    {"id": 10, "kind": "edit", "x": 7, "y": 7, "width": 60, "height": 12,
     "styles": ["password", "border", "tabStop"]},
    {"id": 11, "kind": "edit", "x": 7, "y": 24, "width": 90, "height": 40,
     "styles": ["multiLine", "readOnly", "vScroll", "staticEdge", "tabStop"]},
    {"id": 12, "kind": "static", "text": "Метка", "x": 7, "y": 70, "width": 30, "height": 8,
     "styles": ["noWordWrap"], "labelFor": 10},
    {"id": 13, "kind": "checkBox", "text": "Флажок", "x": 40, "y": 70, "width": 60, "height": 10,
     "labelFor": 14},
    {"id": 14, "kind": "comboBox", "x": 7, "y": 84, "width": 60, "height": 52,
     "styles": ["dropDownList", "tabStop"], "items": ["один", "два"]},
    {"id": 15, "kind": "scrollBar", "x": 70, "y": 84, "width": 10, "height": 14,
     "styles": ["vertical"]},
    {"id": 16, "kind": "listView", "x": 100, "y": 24, "width": 93, "height": 60,
     "styles": ["report", "border", "tabStop"]},
    {"kind": "groupBox", "text": "Рамка", "x": 3, "y": 100, "width": 190, "height": 55,
     "labelFor": 16}
  ]
})";

// Removes the "default" style token together with the comma and space after it, so the OK button's
// styles become just ["tabStop"]. The replace acts on the by-value copy, so the caller's bytes
// stay unchanged. Only that exact text matches, and kEveryKind contains it once.
QByteArray WithoutDefault(QByteArray json) {
    return json.replace(R"("default", )", "");
}

// Collects control ids into a set, so order and repeats don't count. Every control without an id
// adds the same kNoId value, which is why the shipped-template rows list kNoId once.
std::set<int> ControlIds(const DialogTemplate& dialogTemplate) {
    std::set<int> ids;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        ids.insert(control.id);
    }
    return ids;
}

}  // namespace

// QTest runs each private slot as a test function. A slot whose name ends in _data fills a table,
// and the like-named test then runs once per row.
class TemplateDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Expected pixels are round(units × baseX / 4) across and round(units × baseY / 8) down, each
    // of the four numbers rounded on its own. For 6x13: x 7×6/4 = 10.5 → 11, y 7×13/8 = 11.375 →
    // 11, width 215×6/4 = 322.5 → 323, height 121×13/8 = 196.625 → 197. For 5x11: 1.25 → 1, 4.125
    // → 4, 2.5 → 3, 6.875 → 7, so halves round up and truncation would fail.
    void convertsDialogUnitsRounded_data() {
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("6x13") << 6 << 13 << QRect(7, 7, 215, 121) << QRect(11, 11, 323, 197);
        QTest::newRow("7x16") << 7 << 16 << QRect(89, 134, 50, 14) << QRect(156, 268, 88, 28);
        QTest::newRow("5x11") << 5 << 11 << QRect(1, 3, 2, 5) << QRect(1, 4, 3, 7);
    }

    // The base units are given directly here, so only the rounding of ToPixels is under test, not
    // how the units are measured.
    void convertsDialogUnitsRounded() {
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        QCOMPARE(DialogUnits(baseX, baseY).ToPixels(units), pixels);
    }

    // The expected base units are recomputed from the dialog's own font rather than hard-coded, so
    // the checks hold for whatever metrics DejaVu Sans has on the machine.
    void buildsEveryKindFromTheFontsUnits() {
        QString error;
        // Parse yields an optional. On failure error holds the reason, which QVERIFY2 prints.
        const auto parsed = DialogTemplate::Parse(kEveryKind, &error);
        QVERIFY2(parsed.has_value(), qPrintable(error));
        TemplateDialog dialog(*parsed);

        const QFontMetrics metrics = dialog.fontMetrics();
        // QFontInfo reports the family actually resolved, so a machine lacking the font fails here
        // rather than later with confusing geometry.
        QCOMPARE(QFontInfo(dialog.font()).family(), QString("DejaVu Sans"));
        QCOMPARE(dialog.font().pointSize(), 9);
        // baseX is the average advance of the 52 letters A–Z and a–z, rounded. For example, a
        // total of 364 pixels gives 364 / 52 = 7. baseY is the font's line height.
        int advances = 0;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            advances += metrics.horizontalAdvance(QChar(letter)) +
                        metrics.horizontalAdvance(QChar(letter - 'A' + 'a'));
        }
        const int baseX = static_cast<int>(std::lround(advances / 52.0));
        const int baseY = metrics.height();
        QCOMPARE(dialog.units().baseX(), baseX);
        QCOMPARE(dialog.units().baseY(), baseY);
        // Mirrors the conversion tested above, so every template rectangle can be turned into the
        // pixels the dialog must use.
        const auto pixels = [&](int x, int y, int width, int height) {
            return QRect(static_cast<int>(std::lround(x * baseX / 4.0)),
                         static_cast<int>(std::lround(y * baseY / 8.0)),
                         static_cast<int>(std::lround(width * baseX / 4.0)),
                         static_cast<int>(std::lround(height * baseY / 8.0)));
        };
        // Only the size is compared, because the dialog's own position is not taken from the
        // template.
        QCOMPARE(dialog.size(), pixels(0, 0, 200, 160).size());
        QCOMPARE(dialog.windowTitle(), QString("Проба"));

        // The group box is absent from this table because it has no id and cannot be fetched
        // through Control.
        const struct {
            int id;
            const char* className;
        } classes[] = {{1, "QPushButton"}, {10, "QLineEdit"},  {11, "QPlainTextEdit"},
                       {12, "QLabel"},     {13, "QCheckBox"},  {14, "QComboBox"},
                       {15, "QScrollBar"}, {16, "QTreeWidget"}};
        for (const auto& [id, className] : classes) {
            QVERIFY2(dialog.Control(id) != nullptr, qPrintable(QString::number(id)));
            QCOMPARE(dialog.Control(id)->metaObject()->className(), className);
        }
        // Controls without an id cannot be looked up. The combo box is skipped because its height
        // deliberately differs from the template's and is checked separately below.
        for (const ControlTemplate& control : parsed->controls) {
            if (control.id == ControlTemplate::kNoId ||
                control.kind == ControlTemplate::Kind::ComboBox) {
                continue;
            }
            const QRect& r = control.rect;
            QCOMPARE(dialog.Control(control.id)->geometry(),
                     pixels(r.x(), r.y(), r.width(), r.height()));
        }
        // A combo box keeps its place and width; its height is the font's, not the list's.
        const QRect comboBox = pixels(7, 84, 60, 52);
        QCOMPARE(dialog.Control(14)->x(), comboBox.x());
        QCOMPARE(dialog.Control(14)->width(), comboBox.width());
        // An id missing from the template yields nullptr instead of failing.
        QCOMPARE(dialog.Control(99), nullptr);

        // Each style becomes a widget setting: "default" makes a default button, "password" sets
        // password echo, a "multiLine" edit becomes a QPlainTextEdit wrapping at widget width,
        // "vScroll" shows the vertical bar always with the horizontal one off, and "noWordWrap"
        // turns label wrapping off.
        QVERIFY(dialog.ControlAs<QPushButton>(1)->isDefault());
        QCOMPARE(dialog.ControlAs<QLineEdit>(10)->echoMode(), QLineEdit::Password);
        auto* box = dialog.ControlAs<QPlainTextEdit>(11);
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!dialog.ControlAs<QLabel>(12)->wordWrap());
        // The check box has no tabStop style, so it takes focus only by click and Tab passes over
        // it.
        QCOMPARE(dialog.ControlAs<QCheckBox>(13)->focusPolicy(), Qt::ClickFocus);
        // Both JSON items are loaded, and "dropDownList" gives a combo box that cannot be typed
        // into.
        QCOMPARE(dialog.ControlAs<QComboBox>(14)->count(), 2);
        QVERIFY(!dialog.ControlAs<QComboBox>(14)->isEditable());
        QCOMPARE(dialog.ControlAs<QScrollBar>(15)->orientation(), Qt::Vertical);
        // The group box lets mouse events pass to the controls inside its frame. Being the
        // dialog's first child, it is stacked beneath its later siblings.
        auto* group = dialog.findChild<QGroupBox*>();
        QVERIFY(group->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(dialog.children().first(), group);
    }

    // Each row replaces from with to in kEveryKind to break one rule. "id used twice" gives the
    // list view the scroll bar's 15, "label for itself" points the check box at its own id 13, and
    // "not json" strips the key before the control list's bracket. Because replace changes every
    // occurrence, a row may alter more than one place; the test asks only that parsing fails with
    // a message.
    void refusesMalformedTemplates_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("unknown key") << QByteArray(R"("caption")") << QByteArray(R"("title")");
        QTest::newRow("unknown kind") << QByteArray(R"("checkBox")") << QByteArray(R"("radio")");
        QTest::newRow("unknown style")
            << QByteArray(R"("noWordWrap")") << QByteArray(R"("noWordwrap")");
        QTest::newRow("id used twice") << QByteArray(R"("id": 16)") << QByteArray(R"("id": 15)");
        QTest::newRow("fraction") << QByteArray(R"("width": 43)") << QByteArray(R"("width": 4.5)");
        QTest::newRow("missing size") << QByteArray(R"("height": 14,)") << QByteArray();
        QTest::newRow("not json") << QByteArray(R"("controls": [)") << QByteArray("[");
        QTest::newRow("label for no control")
            << QByteArray(R"("labelFor": 10)") << QByteArray(R"("labelFor": 99)");
        QTest::newRow("caption for no control")
            << QByteArray(R"("labelFor": 11)") << QByteArray(R"("labelFor": 99)");
        QTest::newRow("label for itself")
            << QByteArray(R"("labelFor": 14)") << QByteArray(R"("labelFor": 13)");
        QTest::newRow("label without text") << QByteArray(R"("text": "Метка", )") << QByteArray();
    }

    // Checking that from occurs first matters, because an unchanged template parses fine. A stale
    // row therefore fails on that check instead of being misread as a parser fault.
    void refusesMalformedTemplates() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray json(kEveryKind);
        QVERIFY(json.contains(from));
        QString error;
        QVERIFY(!DialogTemplate::Parse(json.replace(from, to), &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    // Each row names an edition and a shipped dialog id, with the caption, rectangle and id set
    // the loaded template must have. The pager dialog has the same two ids in both editions.
    void loadsTheShippedTemplates_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<std::set<int>>("ids");
        const std::set<int> pager = {1018, 1019};
        QTest::newRow("current 134")
            << QString("current") << 134 << "Настройки" << QRect(0, 0, 211, 176)
            << std::set<int>{
                   ControlTemplate::kNoId, 1, 2, 1002, 1009, 1010, 1012, 1013, 1014, 1030};
        QTest::newRow("current 135")
            << QString("current") << 135 << "Пейджер" << QRect(0, 0, 229, 155) << pager;
        QTest::newRow("legacy 135")
            << QString("legacy") << 135 << "Pager" << QRect(0, 0, 229, 155) << pager;
    }

    void loadsTheShippedTemplates() {
        QFETCH(QString, edition);
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(QRect, rect);
        QFETCH(std::set<int>, ids);
        // Load returns the template itself rather than an optional, so no error path is checked
        // here.
        const DialogTemplate dialogTemplate = DialogTemplate::Load(edition.toStdString(), id);
        QCOMPARE(dialogTemplate.id, id);
        QCOMPARE(dialogTemplate.caption, caption);
        QCOMPARE(dialogTemplate.rect, rect);
        // Every shipped template checked here uses this font at 8 points, unlike kEveryKind.
        QCOMPARE(dialogTemplate.fontFamily, QString("MS Sans Serif"));
        QCOMPARE(dialogTemplate.fontPointSize, 8);
        QVERIFY(ControlIds(dialogTemplate) == ids);
    }

    // A screen reader names each box and list by the text that labels it on screen; the edits
    // also have that text as their label relation.
    void namesControlsByTheirLabels_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("dialogId");
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("labelledBy");
        // When related is true, the expected label relations are exactly the name. Otherwise the
        // control must have no label relation at all.
        const auto row = [](const char* tag, const QString& edition, int dialogId, int controlId,
                            const QString& name, bool related) {
            QTest::newRow(tag) << edition << dialogId << controlId << name
                               << (related ? QStringList{name} : QStringList{});
        };
        row("current login", QString("current"), 102, 1000, "Логин:", true);
        row("current password", QString("current"), 102, 1001, "Пароль:", true);
        row("current traffic list", QString("current"), 102, 1015, "Статистика", false);
        row("current server address", QString("current"), 134, 1002, "IP сервера", true);
        row("current port", QString("current"), 134, 1012, "Порт", true);
        row("current start-up direction", QString("current"), 134, 1030, "Подключать при запуске",
            false);
        row("current pager text", QString("current"), 135, 1018, "Пейджер", false);
        row("legacy login", QString("legacy"), 102, 1000, "Login", true);
        row("legacy password", QString("legacy"), 102, 1001, "Password", true);
        row("legacy traffic list", QString("legacy"), 102, 1015, "Traffic statistics:", false);
        row("legacy server address", QString("legacy"), 134, 1002, "Server IP", true);
        row("legacy port", QString("legacy"), 134, 1012, "Port", true);
        row("legacy pager text", QString("legacy"), 135, 1018, "Pager", false);
    }

    void namesControlsByTheirLabels() {
        QFETCH(QString, edition);
        QFETCH(int, dialogId);
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QFETCH(QStringList, labelledBy);
        // The dialog is built straight from a shipped template, so the labels under test are the
        // ones the template itself declares.
        TemplateDialog dialog(DialogTemplate::Load(edition.toStdString(), dialogId));
        QWidget* control = dialog.Control(controlId);
        // Here a list with an item chosen is announced by that item, and by its name only
        // while nothing is chosen.
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            list->setCurrentIndex(-1);
        }
        // The accessible name is read after the combo box selection is cleared. Label relations
        // are gathered by the names of their source widgets, and QStringList comparison also
        // checks their order.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QStringList labels;
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
            labels.append(label->text(QAccessible::Name));
        }
        QCOMPARE(labels, labelledBy);
    }

    void tabsThroughTheControlsInTemplateOrder_data() {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("dialogId");
        // Six rows: each of the two editions combined with dialogs 102, 134 and 135.
        for (const QString& edition : {QString("current"), QString("legacy")}) {
            for (const int dialogId : {102, 134, 135}) {
                const QString tag = QString("%1 %2").arg(edition).arg(dialogId);
                QTest::newRow(qPrintable(tag)) << edition << dialogId;
            }
        }
    }

    // The expected order is the template's control order, keeping only controls with tabStop.
    // Widgets in the focus chain that are not tab-stop controls, such as children inside them, are
    // skipped by the id lookup rather than failing the test.
    void tabsThroughTheControlsInTemplateOrder() {
        QFETCH(QString, edition);
        QFETCH(int, dialogId);
        const DialogTemplate dialogTemplate = DialogTemplate::Load(edition.toStdString(), dialogId);
        TemplateDialog dialog(dialogTemplate);
        std::vector<int> expected;
        std::map<const QWidget*, int> ids;
        for (const ControlTemplate& control : dialogTemplate.controls) {
            if (control.Has(u"tabStop")) {
                expected.push_back(control.id);
                ids[dialog.Control(control.id)] = control.id;
            }
        }
        std::vector<int> chain;
        // The focus chain is circular, so the walk stops when it comes back to the dialog.
        for (QWidget* widget = dialog.nextInFocusChain(); widget != &dialog;
             widget = widget->nextInFocusChain()) {
            if (const auto found = ids.find(widget); found != ids.end()) {
                chain.push_back(found->second);
            }
        }
        QVERIFY(chain == expected);
    }

    void convertsWindows1251AtTheBoundary() {
        const std::string privet = "\xcf\xf0\xe8\xe2\xe5\xf2";
        QCOMPARE(Cp1251::ToQString(privet), QString("Привет"));
        QCOMPARE(Cp1251::FromQString("Привет"), privet);
        // Characters outside the code page each become one '?'. This includes the character
        // outside the Basic Multilingual Plane, which is two UTF-16 units yet yields a single '?',
        // so conversion works by code point.
        QCOMPARE(Cp1251::FromQString("a\u2713b\U0001F600c"), std::string("a?b?c"));
        // 0x98 is the one byte the code page leaves undefined.
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != 0x98) {
                const std::string one(1, static_cast<char>(byte));
                QCOMPARE(Cp1251::FromQString(Cp1251::ToQString(one)), one);
            }
        }
    }

    void hasTheIcons() {
        // Each icon id must resolve to at least one available size. The failing id is printed.
        for (const int id : {129, 130, 133}) {
            QVERIFY2(!ui::ResourceIconEngine::Icon(id).availableSizes().isEmpty(),
                     qPrintable(QString::number(id)));
        }
    }

    // Return with a default button clicks it and accepts with 1. Enter without a default button
    // still accepts with 1. Escape rejects with 0 and clicks nothing.
    void answersEnterAndEscLikeTheOriginalDialogs_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("enter presses the default") << true << int(Qt::Key_Return) << 1;
        QTest::newRow("enter without default is OK") << false << int(Qt::Key_Enter) << 1;
        QTest::newRow("esc cancels") << true << int(Qt::Key_Escape) << 0;
    }

    void answersEnterAndEscLikeTheOriginalDialogs() {
        QFETCH(bool, withDefault);
        QFETCH(int, key);
        QFETCH(int, result);
        const QByteArray json = withDefault ? QByteArray(kEveryKind) : WithoutDefault(kEveryKind);
        TemplateDialog dialog(*DialogTemplate::Parse(json));
        // Starting at -1 makes a key that neither accepts nor rejects distinguishable from both 0
        // and 1.
        dialog.setResult(-1);
        int clicks = 0;
        // Counts clicks so the test can tell accepting through the default button from accepting
        // without it.
        connect(dialog.ControlAs<QPushButton>(1), &QPushButton::clicked, [&] { ++clicks; });
        // The edit leaves Enter to the dialog.
        dialog.Control(10)->setFocus();
        QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
        QCOMPARE(dialog.result(), result);
        // A click is expected only when a default button exists and the key is not Escape.
        QCOMPARE(clicks, withDefault && key != Qt::Key_Escape ? 1 : 0);
    }
};

// QTEST_MAIN provides main() and the application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TemplateDialogTest)
#include "TemplateDialogTest.moc"
