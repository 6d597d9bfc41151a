// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in the user's language, as a screen reader sees them, with
// texts in their own direction and the desktop's font. The suite runs under
// a German desktop (its main sets the locale's variables before Qt reads
// them); QUILLBOX_LANGUAGE=en forces English where a test asks for it.

#include "accesskeys.h"
#include "bodyedit.h"
#include "draftsdialog.h"
#include "failingfiles.h"
#include "finddialog.h"
#include "mainwindowfixture.h"
#include "notebook.h"
#include "noteeditor.h"
#include "preferencesdialog.h"
#include "prompter.h"
#include "settings.h"
#include "inifile.h"
#include "translations.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

#include <functional>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// No translation installed: the texts as the sources write them.
void removeTranslations()
{
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// The windows in this language: "de" for the desktop's (German) language,
// "en" forced by the environment.
QString useLanguage(const QString &language)
{
    // Clears every installed translation first, so the windows show only the language asked for
    // and never a mix with one installed by an earlier test.
    removeTranslations();
    if (language == u"en")
        qputenv("QUILLBOX_LANGUAGE", "en");
    else
        qunsetenv("QUILLBOX_LANGUAGE");
    // The variable is read only while the translations are installed, and it is removed right
    // after so that later lookups see the German desktop again. The result is what
    // installTranslations reports: "de" for German, empty for the English source texts.
    const QString installed = installTranslations();
    qunsetenv("QUILLBOX_LANGUAGE");
    return installed;
}

// A store with the group "Default" in a private folder and the notebook
// over it, for an editor of its own.
struct EditorFixture {
    // Declared first, so the private folder is made before the notebook that works in it and
    // removed only after the notebook is gone, since members are destroyed in reverse order.
    TempStore temp;
    FakePrompter prompter;
    Preferences prefs;
    Notebook notebook;

    EditorFixture()
    {
        prefs.storeRoot = TempStore::defaultDir();
        prefs.editorFontSize = 11;
        prefs.wordWrap = true;
        notebook.setStoreRoot(prefs.storeRoot);
        // The order matters: the store and its groups must exist before the group folders are
        // made, and the empty note index for "Default" must be written before loadNotes reads it.
        notebook.createStoreIfMissing();
        notebook.loadGroups();
        notebook.ensureGroupFolders();
        notebook.store().writeNoteIndex(QStringLiteral("Default"), NoteIndex());
        notebook.loadNotes();
    }
    std::unique_ptr<NoteEditor> editor()
    {
        // Each call makes a new editor over this fixture's notebook, preferences and prompter; the
        // caller owns it, and the fixture must outlive it.
        return std::make_unique<NoteEditor>(EditorRequest{}, notebook, prefs, temp.settingsPath(), prompter);
    }
};

// One of the program's windows, made by name, and its fixture.
struct Window {
    // A shared_ptr<void> keeps whatever the window needs alive and still destroys it through its
    // real type. The widget pointer below points into it and is valid only as long as this is
    // held.
    std::shared_ptr<void> keep; // the fixture
    QWidget *widget = nullptr;
};

// Builds the named window with made-up content, shows it and waits for it to be exposed. The
// returned Window holds the only long-lived references to it.
Window makeWindow(const QString &which)
{
    Window w;
    if (which == u"main") {
        auto f = std::make_shared<MainWindowFixture>();
        f->groups({QStringLiteral("Default"), QStringLiteral("Work")});
        f->notes(QStringLiteral("Default"), {QStringLiteral("First"), QStringLiteral("Second")});
        f->openShown();
        w.widget = f->window.get();
        w.keep = f;
    } else if (which == u"editor") {
        auto f = std::make_shared<EditorFixture>();
        // The unique editor is moved into shared ownership so that it can sit in the pair kept
        // below.
        auto editor = std::shared_ptr<NoteEditor>(f->editor());
        w.widget = editor.get();
        // A pair destroys its second member before its first, so the editor is gone before the
        // notebook and preferences it refers to.
        w.keep = std::make_shared<std::pair<std::shared_ptr<EditorFixture>, std::shared_ptr<NoteEditor>>>(f, editor);
    } else if (which == u"find") {
        auto d = std::make_shared<FindDialog>(nullptr);
        w.widget = d.get();
        w.keep = d;
    } else if (which == u"preferences") {
        // The preferences come from a path that does not exist, so no settings file on the test
        // machine changes the dialog.
        auto prefs = std::make_shared<Preferences>(readPreferences(IniFile(QStringLiteral("/nonexistent/Quillbox.ini"))));
        auto d = std::make_shared<PreferencesDialog>(*prefs);
        w.widget = d.get();
        // As with the editor, the dialog is paired after the preferences it was given, so it is
        // destroyed first.
        w.keep = std::make_shared<std::pair<std::shared_ptr<Preferences>, std::shared_ptr<PreferencesDialog>>>(prefs, d);
    } else if (which == u"drafts") {
        auto d = std::make_shared<DraftsDialog>(QList<DraftRow>{
            {QStringLiteral("First"), QStringLiteral("Default"), QDateTime::currentDateTimeUtc(), QStringLiteral("a new note")}});
        w.widget = d.get();
        w.keep = d;
    }
    // An unknown name stops the whole run, because every caller uses the widget right away.
    if (!w.widget)
        qFatal("no window named %s", qPrintable(which));
    w.widget->show();
    // A window that is not exposed only warns; the checks that follow then show what went wrong.
    if (!QTest::qWaitForWindowExposed(w.widget))
        qWarning("%s was not exposed", qPrintable(which));
    return w;
}

// The names makeWindow knows; the data functions make one row for each of them.
const QStringList Windows{QStringLiteral("main"), QStringLiteral("editor"), QStringLiteral("find"),
                          QStringLiteral("preferences"), QStringLiteral("drafts")};

// A control a person can reach or work, as a screen reader finds it.
struct Control {
    // Each step is an object name, a class name where the object has none, or "role" and a number
    // for interfaces without an object, followed by the child's index in brackets.
    QString path; // the widgets' names from the window down, for the messages
    QAccessible::Role role;
    QString name;
    QString problem; // empty where it is named as it should be
};

// Roles counted as controls even where the accessible state does not report them as focusable.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Items inside views; walk stops at them, since their texts are the user's notes and not the
// program's.
bool isViewItem(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::Row:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

// Gives an empty string when the control passes, or else a short reason for the failure message.
QString problemOf(QAccessibleInterface *iface)
{
    const QAccessible::Role role = iface->role();
    if (role == QAccessible::ComboBox) {
        // On Linux a combo box's name is its value: its label names it, as its
        // relation to the label (the label's buddy) tells.
        const auto labels = iface->relations(QAccessible::Label);
        // Any one relation to a label with a non-blank name is enough for a combo box to pass.
        for (const auto &label : labels)
            if (!label.first->text(QAccessible::Name).trimmed().isEmpty())
                return QString();
        return QStringLiteral("no label names it");
    }
    // A name made only of spaces counts as no name.
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("no name");
    // Tables and lists with columns need real headers as well. A header left at a default number,
    // such as "1", fails with a message like column 0 is named "1".
    if (QAccessibleTableInterface *table = iface->tableInterface()) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString header = table->columnDescription(c);
            bool number = false;
            // Only the flag matters: it is true for a header such as "3" and false for one such as
            // "Title".
            header.toInt(&number);
            if (header.trimmed().isEmpty() || number)
                return QStringLiteral("column %1 is named \"%2\"").arg(c).arg(header);
        }
    }
    return QString();
}

void walk(QAccessibleInterface *iface, const QString &path, QList<Control> &out)
{
    // An invisible node is skipped together with all its children, so a hidden page or popup adds
    // nothing.
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    QString here = path;
    if (QObject *o = iface->object())
        here += u'/' + (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    else
        here += QStringLiteral("/role%1").arg(int(role));
    // The path is built before this return, but a view item is neither recorded nor descended
    // into.
    if (isViewItem(role))
        return; // the rows show the user's notes
    // Controls are recorded before their children, so the list follows the tree in depth-first
    // order; paths stay the same across languages because they use object names, class names and
    // indices.
    if (iface->state().focusable || isInteractive(role))
        out << Control{here, role, iface->text(QAccessible::Name), problemOf(iface)};
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), here + u'[' + QString::number(i) + u']', out);
}

QList<Control> controlsOf(QWidget *window)
{
    QList<Control> out;
    // The window itself is the root, so every path starts with the window's own name.
    walk(QAccessible::queryAccessibleInterface(window), QString(), out);
    return out;
}

// The texts of a window that carry access keys, each list one group in
// which no key may be taken twice: a menu, the menu bar, a dialog's controls.
QList<QStringList> accessKeyGroups(QWidget *window)
{
    // The menu bar comes first when the window is a main window, then one group for each menu
    // anywhere under the window, and last the window's own controls.
    QList<QStringList> groups;
    // Separators and hidden actions are left out, since a person cannot reach their keys.
    auto menuTexts = [](const QList<QAction *> &actions) {
        QStringList texts;
        for (const QAction *a : actions)
            if (!a->isSeparator() && a->isVisible())
                texts << a->text();
        return texts;
    };
    if (auto *main = qobject_cast<QMainWindow *>(window))
        groups << menuTexts(main->menuBar()->actions());
    // findChildren searches the whole tree, so context menus built on demand are found too, once
    // they exist.
    for (QMenu *menu : window->findChildren<QMenu *>())
        groups << menuTexts(menu->actions());
    // The dialog's own controls, menus and the menu bar aside.
    QStringList controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Widgets whose top-level window is some other window, such as a popup, are left out;
        // their texts are already in the menu groups above.
        if (w->window() != window || qobject_cast<QMenu *>(w->window()))
            continue;
        // A label counts only when it has a buddy, because only then does its access key move the
        // focus somewhere.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            controls << b->text();
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            controls << l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            controls << g->title();
    }
    groups << controls;
    return groups;
}

// The columns of the drawn pixels that differ from the background, within rect.
std::pair<int, int> inkColumns(const QImage &image, const QRect &rect)
{
    // The top-left pixel of the rectangle is taken as the background, so the rectangle must start
    // on bare background.
    const QColor background = image.pixelColor(rect.topLeft());
    int first = -1, last = -1;
    // Scans column by column. A column counts as drawn as soon as one pixel in it differs in
    // lightness by more than 60, and the scan then moves on to the next column. For a cell
    // spanning 10..300 with text drawn over 14..120, the result is {14, 120}; when nothing is
    // drawn it is {-1, -1}.
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.lightness() - background.lightness()) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Tests that the program's windows follow the chosen language, stay named for screen readers, keep
// access keys apart, draw mixed-direction text on its reading side and grow with the desktop's
// font.
class TestI18n : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void chooseTranslation_data();
    void chooseTranslation();
    void languageOfTheDesktop();
    void germanWindow();
    void englishForced();
    void accessKeysDoNotClash_data();
    void accessKeysDoNotClash();

    void everyControlNamed_data();
    void everyControlNamed();

    void listRowsInTheirOwnDirection();
    void bodyParagraphsInTheirOwnDirection_data();
    void bodyParagraphsInTheirOwnDirection();

    void preferencesFollowTheDesktopFont_data();
    void preferencesFollowTheDesktopFont();
    void editorTitleRelativeToTheFont();
    void mainWindowGrowsWithTheFont();

private:
    // The application font as the run began. It is taken once and restored before each test,
    // because the font tests change it.
    QFont m_appFont;
};

void TestI18n::init()
{
    // It is still the default font only before the first test, so the font is captured exactly
    // once.
    if (m_appFont == QFont())
        m_appFont = QApplication::font();
    QApplication::setFont(m_appFont);
    // Each test starts with no translation installed, that is, with the source texts.
    removeTranslations();
}

void TestI18n::cleanupTestCase()
{
    removeTranslations();
}

void TestI18n::chooseTranslation_data()
{
    // Each row gives the desktop's languages in order of preference, the translations that exist,
    // and the one expected; empty means none is chosen and the English source texts stay.
    QTest::addColumn<QStringList>("desktop");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("chosen");

    const QStringList de{QStringLiteral("de")};
    QTest::newRow("German") << QStringList{"de-DE", "de"} << de << "de";
    QTest::newRow("German of Austria, by its language") << QStringList{"de_AT"} << de << "de";
    QTest::newRow("upper case") << QStringList{"DE"} << de << "de";
    QTest::newRow("French first, then German") << QStringList{"fr-FR", "fr", "de"} << de << "de";
    // English listed before German wins, even though no English translation exists, so German is
    // not chosen.
    QTest::newRow("English before German") << QStringList{"en-US", "en", "de"} << de << "";
    QTest::newRow("English") << QStringList{"en-GB"} << de << "";
    QTest::newRow("none available") << QStringList{"fr"} << de << "";
    QTest::newRow("no languages") << QStringList{} << de << "";
    // Where both the country's translation and the language's exist, the exact country is chosen;
    // a different country of the same language falls back to the language, as the next row shows.
    QTest::newRow("the exact country first") << QStringList{"pt-BR"} << QStringList{"pt", "pt_BR"} << "pt_BR";
    QTest::newRow("else the language") << QStringList{"pt-PT"} << QStringList{"pt", "pt_BR"} << "pt";
}

void TestI18n::chooseTranslation()
{
    QFETCH(QStringList, desktop);
    QFETCH(QStringList, available);
    QFETCH(QString, chosen);
    QCOMPARE(qb::chooseTranslation(desktop, available), chosen);
}

void TestI18n::languageOfTheDesktop()
{
    // main set a German locale in the environment before the application started, so the system
    // locale is German.
    QVERIFY(availableTranslations().contains(QStringLiteral("de")));
    QCOMPARE(QLocale::system().language(), QLocale::German);
    QCOMPARE(translationFor(QLocale::system()), QStringLiteral("de"));
    // The variable names the language, whatever the desktop's.
    qputenv("QUILLBOX_LANGUAGE", "en");
    QCOMPARE(translationFor(QLocale::system()), QString());
    qputenv("QUILLBOX_LANGUAGE", "de");
    // The variable overrides the locale it is given: "de" wins over an English locale.
    QCOMPARE(translationFor(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("de"));
    qputenv("QUILLBOX_LANGUAGE", "xx");
    // An unknown language in the variable gives no translation, not the desktop's German.
    QCOMPARE(translationFor(QLocale::system()), QString());
    qunsetenv("QUILLBOX_LANGUAGE");
    // Without the variable an English locale gives no translation, since English is the source
    // language.
    QCOMPARE(translationFor(QLocale(QLocale::English, QLocale::UnitedStates)), QString());
}

void TestI18n::germanWindow()
{
    // useLanguage must report that German was installed; otherwise every later comparison would
    // fail for that reason alone.
    QCOMPARE(useLanguage(QStringLiteral("de")), QStringLiteral("de"));
    MainWindowFixture f;
    f.groups({QStringLiteral("Default")});
    MainWindow &w = f.openShown();
    QStringList menus;
    for (const QAction *a : w.menuBar()->actions())
        menus << a->text();
    for (const char *menu : {"&Datei", "&Einstellungen", "&Hilfe"})
        QVERIFY2(menus.contains(QString::fromUtf8(menu)), qPrintable(menus.join(u' ')));
    QCOMPARE(f.action("Exit1")->text(), QStringLiteral("&Beenden"));
    QCOMPARE(f.action("ShowWindow1")->text(), QStringLiteral("Fenster anzeigen")); // the tray's menu
    QCOMPARE(f.action("View1")->text(), QStringLiteral("Anzeigen\tEingabe"));    // the list's menu
    QCOMPARE(f.child<QWidget>("btn3Button")->property("text").toString(), QStringLiteral("Löschen"));
    QCOMPARE(f.searchBox()->accessibleName(), QStringLiteral("Suche"));
    // Stored texts stay as they are: the group's name in the status line.
    QVERIFY2(f.statusLine().contains(QStringLiteral("DEFAULT")), qPrintable(f.statusLine()));

    // The store's own messages, shown in the windows' dialogs, too.
    Notebook notebook(test::TempStore::defaultDir());
    notebook.loadGroups();
    // Adding a group whose name already exists gives a notice rather than an error.
    QCOMPARE(notebook.addGroup(QStringLiteral("Default")).notice,
             QStringLiteral("Eine Gruppe mit diesem Namen gibt es bereits."));
    // While failing is alive, writing that index fails, so adding "Work" ends in an error whose
    // last line is in German.
    test::FailingFiles failing;
    failing.fail(FileOperation::Write, QStringLiteral("Notes/Index.txt"));
    const QString error = notebook.addGroup(QStringLiteral("Work")).error;
    QVERIFY2(error.endsWith(QStringLiteral("\nDie Gruppe \"Work\" wurde nicht hinzugefügt.")), qPrintable(error));

    // Qt's own buttons, in a question the program asks.
    DialogPrompter prompter;
    QStringList buttons;
    // The timer fires once the message box's own event loop is running; it collects the button
    // texts without their ampersands and then closes the box, which lets question return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (const QAbstractButton *b : box->buttons())
            buttons << b->text().remove(u'&');
        box->reject();
    });
    prompter.question(&w, QStringLiteral("?"), QStringLiteral("Bestätigen"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // The order of the buttons depends on the platform's button layout, so they are sorted before
    // the comparison.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Abbrechen", "Ja", "Nein"}));
}

void TestI18n::englishForced()
{
    // Forcing English installs nothing, so the comparisons below see the source texts.
    QCOMPARE(useLanguage(QStringLiteral("en")), QString());
    MainWindowFixture f;
    MainWindow &w = f.openShown();
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("&File"));
    QCOMPARE(f.action("Exit1")->text(), QStringLiteral("E&xit"));
}

void TestI18n::accessKeysDoNotClash_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    // Every window in both languages: two languages times five windows gives ten rows.
    for (const char *language : {"en", "de"})
        for (const QString &window : Windows)
            QTest::addRow("%s %s", language, qPrintable(window)) << QString::fromLatin1(language) << window;
}

void TestI18n::accessKeysDoNotClash()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    useLanguage(language);
    const Window w = makeWindow(window);
    // The list's menu gets its group entries only when a right click prepares it, so one is
    // simulated on the first row. The menu is then hidden again, but its actions stay for the
    // check.
    if (window == u"main") {
        // The list's menu with its groups, as a right click prepares it.
        auto *table = w.widget->findChild<NoteTable *>(QStringLiteral("lv1"));
        table->selectRow(0);
        emit table->rightPressed(table->viewport()->mapToGlobal(QPoint(4, 4)));
        w.widget->findChild<QMenu *>(QStringLiteral("pm3"))->hide();
    }
    // Keys are compared only within one group, because the same key may be used in two different
    // menus.
    for (const QStringList &group : accessKeyGroups(w.widget)) {
        QHash<QString, QString> taken;
        for (const QString &text : group) {
            // Texts with no access key are skipped.
            const QString key = accessKeyOf(text);
            if (key.isEmpty())
                continue;
            // The hash remembers the first text that took each key, so the message can name both
            // texts that share it.
            QVERIFY2(!taken.contains(key), qPrintable(QStringLiteral("\"%1\" and \"%2\" share the key %3")
                                                          .arg(taken.value(key), text, key)));
            taken.insert(key, text);
        }
    }
}

void TestI18n::everyControlNamed_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &window : Windows)
        QTest::newRow(qPrintable(window)) << window;
}

void TestI18n::everyControlNamed()
{
    QFETCH(QString, window);
    // English first, then the same window in German: every control is
    // named in both, and the German names are German.
    QHash<QString, QString> english;
    // English must run first: it fills the names by path so that the German pass can compare each
    // control with its English name.
    for (const char *language : {"en", "de"}) {
        useLanguage(QString::fromLatin1(language));
        const Window w = makeWindow(window);
        const QList<Control> controls = controlsOf(w.widget);
        // More than the window itself must be found, so that a broken walk cannot pass with
        // nothing to check.
        QVERIFY(controls.size() > 1);
        for (const Control &c : controls) {
            QVERIFY2(c.problem.isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2): %3").arg(c.path, QString::number(c.role), c.problem)));
            if (qstrcmp(language, "en") == 0) {
                english.insert(c.path, c.name);
                continue;
            }
            // A name the same in both languages is no translation, but
            // for these words, the same in German, and a list's value.
            static const QStringList same{"OK", "Editor", "Quillbox", "Info"};
            // Combo boxes are named by their value, and windows and dialogs by the program's name,
            // so those are not compared; the listed words are the same in German and are compared
            // without their ampersands.
            if (c.role == QAccessible::ComboBox || c.role == QAccessible::Window || c.role == QAccessible::Dialog
                || same.contains(QString(c.name).remove(u'&')))
                continue;
            // A path missing from the English pass gives an empty name here, which never equals a
            // German name that has already passed the name check.
            QVERIFY2(english.value(c.path) != c.name,
                     qPrintable(QStringLiteral("%1 keeps its English name \"%2\"").arg(c.path, c.name)));
        }
    }
}

void TestI18n::listRowsInTheirOwnDirection()
{
    MainWindowFixture f;
    f.groups({QStringLiteral("Default")});
    // Only the first title reads left to right; the last starts with digits but still counts as
    // right to left, because its first letters are Hebrew.
    const QStringList titles{QStringLiteral("Shopping list"), QStringLiteral("רשימת קניות"),
                             QStringLiteral("قائمة التسوق"), QStringLiteral("2024 רשימה")};
    f.notes(QStringLiteral("Default"), titles);
    f.openShown();
    NoteTable *table = f.table();
    // Nothing is selected or current, so no highlight changes the background that inkColumns
    // reads.
    table->selectionModel()->clear();
    table->setCurrentIndex(QModelIndex());
    // Each title must be aligned by its own direction, both in a left-to-right and in a
    // right-to-left table.
    for (const Qt::LayoutDirection windows : {Qt::LeftToRight, Qt::RightToLeft}) {
        table->setLayoutDirection(windows);
        const QImage image = table->viewport()->grab().toImage();
        for (int row = 0; row < f.window->model()->rowCount(); ++row) {
            // The titles are in column 1 of the model.
            const QString title = f.window->model()->index(row, 1).data().toString();
            const QRect cell = table->visualRect(f.window->model()->index(row, 1));
            const auto [first, last] = inkColumns(image, cell);
            QVERIFY2(first >= 0, qPrintable(title));
            const bool rightToLeft = title != titles[0];
            // Aligned to the side its text starts from: a few pixels of margin there.
            const QString where = QStringLiteral("%1 drawn at %2..%3 in %4..%5")
                                      .arg(title).arg(first).arg(last).arg(cell.left()).arg(cell.right());
            // The 12-pixel limits require a small margin on the side where the text starts and a
            // large gap on the other side. A right-to-left title drawn at 150..296 in a cell of
            // 0..300 passes, with 4 pixels at the right and 150 at the left.
            if (rightToLeft)
                QVERIFY2(cell.right() - last < 12 && first - cell.left() > 12, qPrintable(where));
            else
                QVERIFY2(first - cell.left() < 12 && cell.right() - last > 12, qPrintable(where));
        }
    }
}

void TestI18n::bodyParagraphsInTheirOwnDirection_data()
{
    QTest::addColumn<Qt::LayoutDirection>("windows");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("left to right, wrapped") << Qt::LeftToRight << true;
    QTest::newRow("left to right, not wrapped") << Qt::LeftToRight << false;
    // No row covers right to left without wrapping; the test handles that case with a weaker
    // check.
    QTest::newRow("right to left, wrapped") << Qt::RightToLeft << true;
}

void TestI18n::bodyParagraphsInTheirOwnDirection()
{
    QFETCH(Qt::LayoutDirection, windows);
    QFETCH(bool, wrap);
    BodyEdit body;
    body.setLayoutDirection(windows);
    body.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    body.resize(500, 300);
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    // Right to left: Hebrew, Arabic, a line that starts with digits.
    const QList<std::pair<QString, bool>> lines{{QStringLiteral("Hello world"), false},
                                                {QStringLiteral("שלום עולם"), true},
                                                {QStringLiteral("مرحبا بالعالم"), true},
                                                {QStringLiteral("12 ספרים"), true},
                                                {QStringLiteral("Back to English, with עברית inside"), false}};
    QStringList text;
    for (const auto &line : lines)
        text << line.first;
    // Newlines separate the paragraphs, so each line below becomes one block, in the same order as
    // the list.
    body.setStoredText(text.join(u'\n'));
    // Grabbing the viewport paints it, and painting lays out each block, so the layouts read below
    // have their lines.
    body.viewport()->grab(); // drawn: every paragraph laid out as shown
    QTextBlock block = body.document()->firstBlock();
    for (const auto &[line, rightToLeft] : lines) {
        QVERIFY(block.isValid());
        // Only the first visual line of each paragraph is checked.
        const QTextLine first = block.layout()->lineAt(0);
        QVERIFY(first.isValid());
        const QRectF ink = first.naturalTextRect();
        const QString where = QStringLiteral("\"%1\" at %2..%3 in %4..%5")
                                  .arg(line).arg(ink.left()).arg(ink.right()).arg(first.x()).arg(first.x() + first.width());
        // Wrapped, a right-to-left line must end within 2 pixels of the line's right edge and
        // start more than 50 pixels from its left. With a line at 0..480 and ink at 380..479, both
        // hold.
        if (rightToLeft && wrap)
            QVERIFY2(qAbs(ink.right() - (first.x() + first.width())) < 2 && ink.left() > first.x() + 50, qPrintable(where));
        else if (!rightToLeft)
            QVERIFY2(qAbs(ink.left() - first.x()) < 2, qPrintable(where));
        // Unwrapped, a line is as wide as the widest: a right-to-left one ends there.
        else
            QVERIFY2(ink.right() > ink.left(), qPrintable(where));
        // The caret at the start of a paragraph that starts with a letter
        // stands on its reading side.
        if (line.front().isLetter()) {
            // Position 0 is the logical start of the text; for right-to-left text it lies at the
            // right end of the ink.
            const qreal start = first.cursorToX(0);
            QVERIFY2(rightToLeft ? start >= ink.right() - 2 : start <= ink.left() + 2, qPrintable(where));
        }
        block = block.next();
    }
}

void TestI18n::preferencesFollowTheDesktopFont_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qreal>("fontScale");
    QTest::newRow("English, the desktop's font") << "en" << 1.0;
    QTest::newRow("German, the desktop's font") << "de" << 1.0;
    QTest::newRow("English, a large font") << "en" << 1.8;
    QTest::newRow("German, a large font") << "de" << 1.8;
}

void TestI18n::preferencesFollowTheDesktopFont()
{
    QFETCH(QString, language);
    QFETCH(qreal, fontScale);
    useLanguage(language);
    QFont desktop = m_appFont;
    // Only the point size is scaled; 1.8 makes, for example, a 10-point font 18 points.
    desktop.setPointSizeF(m_appFont.pointSizeF() * fontScale);
    QApplication::setFont(desktop);
    Preferences prefs = readPreferences(IniFile(QStringLiteral("/nonexistent/Quillbox.ini")));
    PreferencesDialog dialog(prefs);
    // The dialog must take the application's font as it is, not a size of its own.
    QCOMPARE(dialog.font(), desktop);
    QVERIFY(dialog.width() >= 385 && dialog.height() >= 313);
    // Every caption whole; no control over another; each inside its box.
    const auto controls = dialog.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^(chk|lbl|cbb|btn)")));
    // At least 11 must be found, so that renamed controls cannot let the checks below pass over an
    // empty list.
    QVERIFY(controls.size() >= 11);
    // What each control shows: a check box's indicator and caption, a
    // label's text, the whole of a list or button.
    auto shown = [](const QWidget *c) {
        const QFontMetrics metrics = c->fontMetrics();
        if (auto *box = qobject_cast<const QCheckBox *>(c)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // A check box shows its caption starting where the style puts the contents after the
            // indicator; the width is that offset plus the caption's width, in the parent's
            // coordinates.
            return QRect(box->x(), box->y(), contents.left() + metrics.horizontalAdvance(box->text()), box->height());
        }
        if (auto *label = qobject_cast<const QLabel *>(c))
            return QRect(label->pos(), QSize(metrics.horizontalAdvance(label->text()), label->height()));
        return c->geometry();
    };
    for (const QWidget *c : controls) {
        const QString name = c->objectName();
        const QFontMetrics metrics = c->fontMetrics();
        QString caption = c->property("text").toString().remove(u'&');
        // Ampersands are removed before measuring, since they are not drawn as characters.
        QVERIFY2(shown(c).width() >= metrics.horizontalAdvance(caption), qPrintable(name));
        QVERIFY2(c->width() >= shown(c).width(), qPrintable(name));
        QVERIFY2(c->height() >= metrics.height(), qPrintable(name));
        // Positions are in the parent's coordinates, so each control must fit inside its own
        // parent, for example its group box.
        QVERIFY2(QRect(QPoint(), c->parentWidget()->size()).contains(c->geometry()), qPrintable(name));
        // Mapped to the dialog, so that controls nested in group boxes must also fit inside the
        // dialog itself.
        const QRect inDialog(c->mapTo(&dialog, QPoint()), c->size());
        QVERIFY2(dialog.rect().contains(inDialog), qPrintable(name));
        // Only siblings are compared, because the rectangles that shown returns are in each
        // control's parent coordinates.
        for (const QWidget *other : controls)
            if (other != c && other->parentWidget() == c->parentWidget())
                QVERIFY2(!shown(c).intersects(shown(other)), qPrintable(name + u' ' + other->objectName()));
    }
}

void TestI18n::editorTitleRelativeToTheFont()
{
    for (const qreal scale : {1.0, 2.0}) {
        QFont desktop = m_appFont;
        desktop.setPointSizeF(m_appFont.pointSizeF() * scale);
        QApplication::setFont(desktop);
        EditorFixture f;
        const std::unique_ptr<NoteEditor> editor = f.editor();
        const auto *label = editor->findChild<QLabel *>(QStringLiteral("lbl1"));
        const auto *title = editor->findChild<QLineEdit *>(QStringLiteral("edt1"));
        QCOMPARE(label->font().family(), desktop.family());
        // The label is a third larger and the title box a quarter larger than the desktop's font:
        // with a 9-point font they are 12 and 11.25 points.
        QCOMPARE(label->font().pointSizeF(), desktop.pointSizeF() * 4 / 3);
        QVERIFY(label->font().underline());
        QCOMPARE(title->font().pointSizeF(), desktop.pointSizeF() * 5 / 4);
        QCOMPARE(label->buddy(), title);
        // The title's row holds the box whole.
        QVERIFY(title->parentWidget()->height() >= title->sizeHint().height());
    }
}

void TestI18n::mainWindowGrowsWithTheFont()
{
    for (const qreal scale : {1.0, 2.0}) {
        QFont desktop = m_appFont;
        desktop.setPointSizeF(m_appFont.pointSizeF() * scale);
        QApplication::setFont(desktop);
        MainWindowFixture f;
        f.openShown();
        SearchBox *search = f.searchBox();
        auto *status = f.child<QLabel>("pnl3");
        if (scale == 1.0) {
            // At the original font size the exact designed sizes are required; at double size,
            // only growth is checked.
            QCOMPARE(search->size(), QSize(224, 25)); // as designed
            QCOMPARE(status->height(), 25);
        } else {
            QVERIFY(search->width() > 224);
            QVERIFY2(search->height() >= search->sizeHint().height(), qPrintable(QString::number(search->height())));
            // At least 4 pixels beyond the font's height are required, so the status text is not
            // clipped.
            QVERIFY(status->height() >= status->fontMetrics().height() + 4);
        }
    }
}

int main(int argc, char *argv[])
{
    // A German desktop: Qt reads the locale from these when it starts.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LANGUAGE", "de_DE:de");
    // A value in the caller's environment would otherwise force a language on every test.
    qunsetenv("QUILLBOX_LANGUAGE");
    QApplication app(argc, argv);
    QTEST_DISABLE_KEYPAD_NAVIGATION
    TestI18n test;
    // Runs every private slot in declaration order, with init before each test and cleanupTestCase
    // once at the end.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_i18n.moc"
