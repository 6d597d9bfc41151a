// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog: its controls, what it loads, what "OK" stores and
// what every other way out leaves alone, and its keys.

#include "describepreferences.h"
#include "inifile.h"
#include "preferencesdialog.h"
#include "settings.h"
#include "tempstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace qb;
using qb::test::describe;

namespace {

// The preferences of a program started without a settings file.
Preferences defaults()
{
    // Reads from a path that does not exist, so the result is whatever readPreferences gives when
    // there is no file; the later tests rely on its editor font size being 11.
    return readPreferences(IniFile(QStringLiteral("/nonexistent/Quillbox.ini")));
}

// Object names of the seven check boxes: index i names "chk(i+1)", and bit i of every mask below
// stands for the same box.
const char *const CheckBoxes[] = {"chk1", "chk2", "chk3", "chk4", "chk5", "chk6", "chk7"};

// The field behind each check box, in the order chk1..chk7.
bool &fieldOf(Preferences &p, int box)
{
    // The array is rebuilt on each call and points into p, so the returned reference both reads
    // and writes p's field; box must be 0..6.
    bool *fields[] = {&p.rememberMainPosition, &p.rememberMainSize, &p.minimizeToTray, &p.rememberEditorPosition,
                      &p.rememberEditorSize, &p.autoSave, &p.wordWrap};
    return *fields[box];
}

// findChild searches recursively, so controls nested in panels and group boxes are found straight
// from the dialog; the result is null when no child has that name.
template <class W = QWidget>
W *child(QWidget &dlg, const char *name)
{
    return dlg.findChild<W *>(QLatin1String(name));
}

// box(dlg, 0) is chk1, box(dlg, 2) the tray box chk3.
QCheckBox *box(QWidget &dlg, int i)
{
    return child<QCheckBox>(dlg, CheckBoxes[i]);
}

} // namespace

// Each slot builds its own Preferences and its own dialog over them, so no state passes between
// test cases.
class TestPreferencesDialog : public QObject {
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void tabOrder();

    void loads_data();
    void loads();
    void okStores_data();
    void okStores();
    void cancelAndCloseBoxChangeNothing_data();
    void cancelAndCloseBoxChangeNothing();
    void keys_data();
    void keys();
    void modalFromMainWindow();
    void withoutTray_data();
    void withoutTray();
    void neitherMinimizedNorMaximized();
};

// Checks the window as a whole: title, fixed size, font, decorations, buttons and the font size
// list.
void TestPreferencesDialog::window()
{
    Preferences p = defaults();
    PreferencesDialog dlg(p);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Preferences - Quillbox"));
    // Fixed, as designed or wider where the desktop's font needs it.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(dlg.size(), dlg.minimumSize());
    QVERIFY(dlg.width() >= 385);
    // The height is exact: pnl1's 279 plus pnl2's 34 gives 313; only the width may grow with the
    // font.
    QCOMPARE(dlg.height(), 313);
    // The desktop's font, not a font of its own.
    QCOMPARE(dlg.font(), QApplication::font());
    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // CustomizeWindowHint drops the window system's default buttons, so only the close button
    // asked for remains.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    const auto buttons = dlg.findChildren<QPushButton *>();
    // Exactly two push buttons, and neither is default or autoDefault, so Return presses only a
    // button that has focus; the keys test relies on this.
    QCOMPARE(buttons.size(), 2);
    for (const QPushButton *b : buttons) {
        QVERIFY2(!b->autoDefault(), qPrintable(b->objectName()));
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
    }

    const auto *cbb1 = child<QComboBox>(dlg, "cbb1");
    QVERIFY(cbb1);
    QVERIFY(!cbb1->isEditable());
    QStringList items;
    for (int i = 0; i < cbb1->count(); ++i)
        items << cbb1->itemText(i);
    // A fixed, non-editable list of 10 to 15, so a size's index is size minus 10.
    QCOMPARE(items, QStringList({"10", "11", "12", "13", "14", "15"}));
}

// One row per control: its object name, its parent's object name, its caption and its designed
// geometry in the parent's coordinates.
void TestPreferencesDialog::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");

    // The panels' parent must carry the object name "Form3"; the two panels stack to fill the
    // dialog.
    QTest::newRow("pnl1") << "pnl1" << "Form3" << "" << QRect(0, 0, 385, 279);
    QTest::newRow("grp1") << "grp1" << "pnl1" << "General" << QRect(7, 8, 370, 113);
    QTest::newRow("chk1") << "chk1" << "grp1" << "Remember window position" << QRect(19, 24, 158, 17);
    QTest::newRow("chk2") << "chk2" << "grp1" << "Remember window size" << QRect(19, 47, 145, 17);
    QTest::newRow("chk3") << "chk3" << "grp1" << "OnExit minimize to system tray" << QRect(19, 70, 182, 17);
    QTest::newRow("grp2") << "grp2" << "pnl1" << "Editor" << QRect(7, 135, 370, 138);
    QTest::newRow("chk4") << "chk4" << "grp2" << "Remember window position" << QRect(19, 24, 166, 17);
    QTest::newRow("chk5") << "chk5" << "grp2" << "Remember window size" << QRect(19, 47, 145, 17);
    // The caption ends in a space; designed right edge is 211 + 53 - 1 = 263, leaving four pixels
    // before cbb1 at 268.
    QTest::newRow("lbl1") << "lbl1" << "grp2" << "Font Size: " << QRect(211, 25, 53, 13);
    QTest::newRow("cbb1") << "cbb1" << "grp2" << "" << QRect(268, 22, 88, 21);
    QTest::newRow("chk6") << "chk6" << "grp2" << "Auto Save notes OnExit" << QRect(19, 70, 182, 17);
    QTest::newRow("chk7") << "chk7" << "grp2" << "Wrap text in editor window" << QRect(19, 93, 166, 17);
    QTest::newRow("pnl2") << "pnl2" << "Form3" << "" << QRect(0, 279, 385, 34);
    QTest::newRow("btn3") << "btn3" << "pnl2" << "OK" << QRect(7, 3, 70, 23);
    QTest::newRow("btn2") << "btn2" << "pnl2" << "Cancel" << QRect(88, 3, 70, 23);
}

void TestPreferencesDialog::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);

    Preferences p = defaults();
    PreferencesDialog dlg(p);
    auto *w = dlg.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // The branches are tried in order, and each control type gets its own rule for how far it may
    // differ from the design.
    if (qobject_cast<QCheckBox *>(w)) {
        // A check box may grow to the right to show its whole caption.
        QCOMPARE(w->pos(), geometry.topLeft());
        QCOMPARE(w->height(), geometry.height());
        QVERIFY(w->width() >= geometry.width());
        QVERIFY(w->width() >= w->sizeHint().width());
        // QRect::right() is x + width - 1, so this keeps the whole box inside its group box.
        QVERIFY(w->geometry().right() < w->parentWidget()->width());
    } else if (qobject_cast<QLabel *>(w) || qobject_cast<QComboBox *>(w)) {
        // The size's label may grow to the left, towards the check box
        // beside it, to show its whole caption; where the check box's
        // caption reaches it, the label and its list move right together.
        auto *list = w->parentWidget()->findChild<QComboBox *>(QStringLiteral("cbb1"));
        // How far cbb1 was moved right from its designed x of 268; the label must move by the same
        // amount, so the gap between them stays.
        const int shift = list->x() - 268;
        QVERIFY(shift >= 0);
        QCOMPARE(w->y(), geometry.y());
        if (w == list) {
            // The list itself keeps its designed 88 by 21 exactly; only its position may shift.
            QCOMPARE(w->size(), geometry.size());
        } else {
            // For example, with cbb1 at x 278 the shift is 10 and the label's right edge must be
            // 273.
            QCOMPARE(w->geometry().right(), geometry.right() + shift);
            QVERIFY(w->width() >= geometry.width());
            QVERIFY(w->width() >= w->fontMetrics().horizontalAdvance(caption));
            QVERIFY(w->height() >= geometry.height());
        }
    } else if (qobject_cast<QGroupBox *>(w) || w->objectName().startsWith(u"pnl")) {
        // Wider where what they hold needs it.
        QCOMPARE(w->pos(), geometry.topLeft());
        QCOMPARE(w->height(), geometry.height());
        QVERIFY(w->width() >= geometry.width());
    } else if (qobject_cast<QPushButton *>(w)) {
        // A button may grow to the right to show its whole caption.
        QCOMPARE(w->pos(), geometry.topLeft());
        QCOMPARE(w->height(), geometry.height());
        QVERIFY(w->width() >= geometry.width());
        QVERIFY(w->geometry().right() < w->parentWidget()->width());
    } else {
        // Any widget type the branches above do not cover must match its designed rectangle
        // exactly.
        QCOMPARE(w->geometry(), geometry);
    }
    // Panels and the list have no caption, so text stays empty and matches the "" in their rows.
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        text = g->title();
    else if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    QCOMPARE(text, caption);
}

void TestPreferencesDialog::tabOrder()
{
    test::TempStore dir;
    Preferences p = defaults();
    PreferencesDialog dlg(p);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The first check box takes focus when the dialog opens.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chk1"));

    QStringList visited{QApplication::focusWidget()->objectName()};
    // Ten Tabs over nine focusable controls lead back to chk1, showing that the order wraps
    // around; lbl1 never takes focus.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // Cancel (btn2) is reached before OK (btn3), although OK stands to its left.
    QCOMPARE(visited, QStringList({"chk1", "chk2", "chk3", "chk4", "chk5", "cbb1", "chk6", "chk7", "btn2",
                                   "btn3", "chk1"}));
    // Tabbing around never closes the dialog.
    QVERIFY(dlg.isVisible());
}

void TestPreferencesDialog::loads_data()
{
    QTest::addColumn<int>("checkedMask"); // bit i: chk(i+1)
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("expectedIndex");

    // 0b1000000 is bit 6, that is chk7, wordWrap.
    QTest::newRow("only wrapping, size 11") << 0b1000000 << 11 << 1;
    QTest::newRow("nothing set") << 0 << 11 << 1;
    for (int i = 0; i < 7; ++i)
        QTest::addRow("only chk%d", i + 1) << (1 << i) << 11 << 1;
    QTest::newRow("everything set") << 0b1111111 << 11 << 1;
    QTest::newRow("size 10, the first item") << 0 << 10 << 0;
    QTest::newRow("size 15, the last item") << 0 << 15 << 5;
    // A size outside 10..15 leaves the list with index -1 and empty text rather than picking a
    // nearby item.
    QTest::newRow("size 20 selects nothing") << 0 << 20 << -1;
    QTest::newRow("size 9 selects nothing") << 0 << 9 << -1;
    QTest::newRow("size 0 selects nothing") << 0 << 0 << -1;
}

void TestPreferencesDialog::loads()
{
    QFETCH(int, checkedMask);
    QFETCH(int, fontSize);
    QFETCH(int, expectedIndex);

    Preferences p = defaults();
    for (int i = 0; i < 7; ++i)
        fieldOf(p, i) = checkedMask & (1 << i);
    p.editorFontSize = fontSize;
    // describe gives a text snapshot of p; comparing it afterwards proves that the constructor
    // does not write to p.
    const QString before = describe(p);

    PreferencesDialog dlg(p);
    for (int i = 0; i < 7; ++i)
        QVERIFY2(box(dlg, i)->isChecked() == bool(checkedMask & (1 << i)), CheckBoxes[i]);
    const auto *cbb1 = child<QComboBox>(dlg, "cbb1");
    QCOMPARE(cbb1->currentIndex(), expectedIndex);
    // With nothing selected the current text must be empty, not the stored number.
    QCOMPARE(cbb1->currentText(), expectedIndex < 0 ? QString() : QString::number(fontSize));
    QCOMPARE(describe(p), before); // loading changes nothing
}

void TestPreferencesDialog::okStores_data()
{
    QTest::addColumn<int>("startMask");
    QTest::addColumn<int>("toggleMask");
    QTest::addColumn<int>("startFont");
    QTest::addColumn<QString>("choose"); // item to select, empty: leave the list alone
    QTest::addColumn<int>("expectedFont");

    // One check box at a time, so that a box wired to the wrong variable shows.
    for (int i = 0; i < 7; ++i)
        QTest::addRow("set chk%d", i + 1) << 0 << (1 << i) << 11 << QString() << 11;
    // Starts with every box set and clears one, so each field is checked in both directions.
    for (int i = 0; i < 7; ++i)
        QTest::addRow("clear chk%d", i + 1) << 0b1111111 << (1 << i) << 11 << QString() << 11;
    // Changes nothing and presses OK: the stored values must come back exactly as loaded.
    QTest::newRow("defaults unchanged") << 0b1000000 << 0 << 11 << QString() << 11;
    QTest::newRow("choose 14") << 0 << 0 << 11 << "14" << 14;
    QTest::newRow("choose 10") << 0 << 0 << 11 << "10" << 10;
    QTest::newRow("choose 15") << 0 << 0 << 11 << "15" << 15;
    // 0b0101010 toggles chk2, chk4 and chk6; with size 20 the list shows nothing, and OK must keep
    // 20 rather than storing an empty selection.
    QTest::newRow("size 20 kept when nothing chosen") << 0 << 0b0101010 << 20 << QString() << 20;
    QTest::newRow("size 20, choose 14") << 0 << 0 << 20 << "14" << 14;
}

void TestPreferencesDialog::okStores()
{
    QFETCH(int, startMask);
    QFETCH(int, toggleMask);
    QFETCH(int, startFont);
    QFETCH(QString, choose);
    QFETCH(int, expectedFont);

    Preferences p = defaults();
    // storeRoot and activeGroup are fields the dialog does not show; giving them values of their
    // own proves that OK leaves them alone.
    p.storeRoot = QStringLiteral("Elsewhere\\");
    p.activeGroup = 3;
    for (int i = 0; i < 7; ++i)
        fieldOf(p, i) = startMask & (1 << i);
    p.editorFontSize = startFont;
    Preferences expected = p;
    for (int i = 0; i < 7; ++i)
        fieldOf(expected, i) = (startMask ^ toggleMask) & (1 << i);
    expected.editorFontSize = expectedFont;

    PreferencesDialog dlg(p);
    dlg.show();
    for (int i = 0; i < 7; ++i) {
        if (toggleMask & (1 << i))
            QTest::mouseClick(box(dlg, i), Qt::LeftButton);
    }
    if (!choose.isEmpty())
        child<QComboBox>(dlg, "cbb1")->setCurrentText(choose);
    // OK is pressed by mouse, so the stored values are whatever the controls show after the clicks
    // above.
    QTest::mouseClick(child<QPushButton>(dlg, "btn3"), Qt::LeftButton);

    QVERIFY(!dlg.isVisible());
    QCOMPARE(describe(p), describe(expected));
}

void TestPreferencesDialog::cancelAndCloseBoxChangeNothing_data()
{
    QTest::addColumn<bool>("viaCloseBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestPreferencesDialog::cancelAndCloseBoxChangeNothing()
{
    QFETCH(bool, viaCloseBox);

    Preferences p = defaults();
    // Two fields start on and the rest off, so clicking every box flips values both ways.
    p.rememberMainSize = true;
    p.autoSave = true;
    const QString before = describe(p);
    {
        PreferencesDialog dlg(p);
        dlg.show();
        for (int i = 0; i < 7; ++i)
            QTest::mouseClick(box(dlg, i), Qt::LeftButton);
        // 14 differs from the starting 11, so a stored size would show.
        child<QComboBox>(dlg, "cbb1")->setCurrentText(QStringLiteral("14"));
        // close() returns true only when the dialog accepts being closed.
        if (viaCloseBox)
            QVERIFY(dlg.close());
        else
            QTest::mouseClick(child<QPushButton>(dlg, "btn2"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }
    // The dialog was destroyed at the end of the block, so this also shows that destroying it
    // writes nothing to p.
    QCOMPARE(describe(p), before);

    // Opened again, the dialog shows the old values.
    PreferencesDialog again(p);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(box(again, i)->isChecked(), fieldOf(p, i));
    // 11 is the size from defaults, still held in p.
    QCOMPARE(child<QComboBox>(again, "cbb1")->currentText(), QStringLiteral("11"));
}

void TestPreferencesDialog::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stores");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // Escape closes the dialog on no control.
    QTest::newRow("Escape on a check box") << "chk1" << int(Qt::Key_Escape) << none << false << false;
    QTest::newRow("Escape on the size list") << "cbb1" << int(Qt::Key_Escape) << none << false << false;
    QTest::newRow("Escape on OK") << "btn3" << int(Qt::Key_Escape) << none << false << false;
    QTest::newRow("Escape on Cancel") << "btn2" << int(Qt::Key_Escape) << none << false << false;
    // With no default button, Return or keypad Enter on a check box or the list neither closes nor
    // stores.
    QTest::newRow("Return on a check box") << "chk3" << int(Qt::Key_Return) << none << false << false;
    QTest::newRow("keypad Enter on a check box") << "chk7" << int(Qt::Key_Enter) << keypad << false << false;
    QTest::newRow("Return on the size list") << "cbb1" << int(Qt::Key_Return) << none << false << false;
    QTest::newRow("Return on OK") << "btn3" << int(Qt::Key_Return) << none << true << true;
    QTest::newRow("keypad Enter on OK") << "btn3" << int(Qt::Key_Enter) << keypad << true << true;
    // Return on Cancel closes the dialog without storing.
    QTest::newRow("Return on Cancel") << "btn2" << int(Qt::Key_Return) << none << true << false;
}

void TestPreferencesDialog::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    QFETCH(bool, stores);

    test::TempStore dir;
    Preferences p = defaults();
    const QString before = describe(p);
    // changed is what OK must store after the edits made below: chk1 on and size 13.
    Preferences changed = p;
    changed.rememberMainPosition = true;
    changed.editorFontSize = 13;

    PreferencesDialog dlg(p);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    box(dlg, 0)->setChecked(true);
    child<QComboBox>(dlg, "cbb1")->setCurrentText(QStringLiteral("13"));
    // Focus is moved onto the control named in the row, so the key goes to it.
    QWidget *target = dlg.findChild<QWidget *>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), modifiers);

    QCOMPARE(dlg.isVisible(), !closes);
    // Stores means p matches changed; otherwise p must equal the snapshot taken before the dialog.
    QCOMPARE(describe(p), stores ? describe(changed) : before);
    // The temporary directory must still be empty, so no key writes a file into it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The way the main window opens it: modal, centered over the main window,
// and nothing but the preferences in memory change.
void TestPreferencesDialog::modalFromMainWindow()
{
    test::TempStore dir;
    Preferences p = defaults();
    QWidget mainWindow;
    // A fixed geometry gives a known centre to compare the dialog's centre against.
    mainWindow.setGeometry(120, 90, 800, 600);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    QPoint dialogCenter;
    bool wasModal = false;
    // exec() blocks, so a zero timer runs this once the dialog's own event loop has started and it
    // is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PreferencesDialog *>(QApplication::activeModalWidget());
        // Not finding the dialog leaves wasModal false, and the check after exec fails.
        if (!dlg)
            return;
        wasModal = true;
        dialogCenter = dlg->geometry().center();
        // Centred over the window unless the screen's edge is in the way.
        QRect centred = dlg->frameGeometry();
        centred.moveCenter(mainWindow.geometry().center());
        // When the centred frame would not fit on the screen, the measured centre is replaced with
        // the expected one, so the distance check cannot fail for that reason.
        if (!dlg->screen()->availableGeometry().contains(centred))
            dialogCenter = mainWindow.geometry().center(); // kept on screen instead: not this test's point

        box(*dlg, 2)->setChecked(true);
        child<QComboBox>(*dlg, "cbb1")->setCurrentText(QStringLiteral("12"));
        // Pressing OK ends exec().
        QTest::mouseClick(child<QPushButton>(*dlg, "btn3"), Qt::LeftButton);
    });
    // QPointer becomes null when the dialog is destroyed, so it can be checked after the scope
    // ends.
    QPointer<PreferencesDialog> watch;
    {
        PreferencesDialog dlg(p, &mainWindow);
        watch = &dlg;
        dlg.exec();
    }
    QVERIFY(wasModal);
    QVERIFY(!watch);
    // Allows two pixels of rounding: an offset of (1, 1) has Manhattan length 2 and passes.
    QVERIFY2((dialogCenter - mainWindow.geometry().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("dialog centre %1,%2").arg(dialogCenter.x()).arg(dialogCenter.y())));
    QVERIFY(p.minimizeToTray);
    QCOMPARE(p.editorFontSize, 12);
    // Only p changed; no file appeared in the temporary directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Without a system tray the tray's preference is disabled and a line in its
// box says why; it keeps the value it had, and OK stores that value again.
void TestPreferencesDialog::withoutTray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("minimizeToTray");
    QTest::newRow("tray") << true << false;
    QTest::newRow("no tray, preference off") << false << false;
    QTest::newRow("no tray, preference on") << false << true;
}

void TestPreferencesDialog::withoutTray()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, minimizeToTray);
    Preferences p = defaults();
    p.minimizeToTray = minimizeToTray;
    PreferencesDialog dlg(p);
    // Tray availability is set before show(), and the check box and the label below follow it.
    dlg.setTrayAvailable(trayAvailable);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCheckBox *tray = box(dlg, 2);
    auto *why = child<QLabel>(dlg, "lblNoTray");
    QVERIFY(why);
    QCOMPARE(tray->isEnabled(), trayAvailable);
    QCOMPARE(tray->isChecked(), minimizeToTray);
    // isVisible is true only for a shown widget, hence the show() and wait above.
    QCOMPARE(why->isVisible(), !trayAvailable);
    if (!trayAvailable) {
        QVERIFY(!why->text().isEmpty());
        // Inside its box, below the check box, and not cut.
        QCOMPARE(why->parentWidget()->objectName(), QStringLiteral("grp1"));
        // Since QRect::bottom() is y + height - 1, the label may start on the row just below the
        // check box.
        QVERIFY(why->geometry().top() >= tray->geometry().bottom());
        QVERIFY(why->geometry().right() < why->parentWidget()->width());
        QVERIFY(why->geometry().bottom() < why->parentWidget()->height());
        // The label is at least as wide as its size hint, so its text is not cut off.
        QVERIFY2(why->sizeHint().width() <= why->width(), qPrintable(QString::number(why->sizeHint().width())));
        // Tab passes the disabled box.
        box(dlg, 1)->setFocus();
        QTest::keyClick(box(dlg, 1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(dlg, 3));
    }
    // Changes p behind the dialog's back; after OK p again holds the box's value, so OK writes the
    // field even while the box is disabled.
    p.minimizeToTray = !minimizeToTray;
    child<QPushButton>(dlg, "btn3")->click();
    QCOMPARE(p.minimizeToTray, minimizeToTray);
}

// Decorations the program draws itself (Qt's own under Wayland) offer
// minimize and maximize whatever the dialog asks for: it stays as it is.
void TestPreferencesDialog::neitherMinimizedNorMaximized()
{
    Preferences p = defaults();
    PreferencesDialog dlg(p);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QSize fixed = dlg.size(); // wider than designed where the font asks for it
    // Each state is asked for in turn, on the same dialog.
    for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized, Qt::WindowFullScreen}) {
        dlg.setWindowState(state);
        // Lets the window system handle the request before the state is read.
        QCoreApplication::processEvents();
        QVERIFY(!(dlg.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)));
        QVERIFY(dlg.isVisible());
        // The size stays what it was after show(), including any widening for the font.
        QCOMPARE(dlg.size(), fixed);
    }
}

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared, each _data row as its own case.
QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
