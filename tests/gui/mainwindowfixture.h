// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window over a store in a private folder, with a scripted prompter,
// and its widgets found by their names.

#include "fakeprompter.h"
#include "mainwindow.h"
#include "noteeditor.h"
#include "notelistmodel.h"
#include "notetable.h"
#include "tempstore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

namespace qb::test {

class MainWindowFixture {
public:
    TempStore dir;
    FakePrompter prompter;
    std::unique_ptr<MainWindow> window;

    // Writes a group index with the given names and their folders.
    void groups(const QStringList &names) const
    {
        QByteArray bytes;
        for (const QString &n : names) {
            bytes += n.toUtf8() + "\r\n";
            QDir().mkpath(dir.path(QStringLiteral("Notes/") + n));
        }
        dir.write(QStringLiteral("Notes/Index.txt"), bytes);
    }
    // Writes a group's note index with ids first..first+n-1 and a note file each.
    void notes(const QString &group, const QStringList &titles, int firstId = 1) const
    {
        QByteArray index;
        int id = firstId;
        for (const QString &t : titles) {
            index += QByteArray::number(id) + ':' + t.toUtf8() + "\r\n";
            dir.write(QStringLiteral("Notes/%1/%2").arg(group).arg(id), "\xEF\xBB\xBF" "body of " + t.toUtf8());
            ++id;
        }
        dir.write(QStringLiteral("Notes/%1/Index.txt").arg(group), index);
    }
    void settings(const QByteArray &ini) const { dir.write(QStringLiteral("Quillbox.ini"), ini); }

    MainWindow &open(bool trayAvailable = false)
    {
        window = std::make_unique<MainWindow>(dir.settingsPath(), prompter);
        window->setTrayAvailable(trayAvailable);
        return *window;
    }

    // The window on screen, ready for keys and clicks.
    MainWindow &openShown()
    {
        MainWindow &w = open();
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("the main window was not exposed");
        return w;
    }

    // --- the window's widgets --------------------------------------------------------

    template <class T>
    T *child(const char *name) const
    {
        const QString wanted = QString::fromLatin1(name);
        T *found = window->findChild<T *>(wanted);
        // The tray's menu is a window of its own, outside the main window.
        if (QMenu *tray = window->findChild<QSystemTrayIcon *>(QStringLiteral("trycn1"))->contextMenu();
            !found && tray)
            found = tray->objectName() == wanted ? qobject_cast<T *>(tray) : tray->findChild<T *>(wanted);
        if (!found)
            qFatal("the main window has no %s named \"%s\"", T::staticMetaObject.className(), name);
        return found;
    }
    NoteTable *table() const { return child<NoteTable>("lv1"); }
    SearchBox *searchBox() const { return child<SearchBox>("btn12"); }
    QMenu *menu(const char *name) const { return child<QMenu>(name); }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QSystemTrayIcon *trayIcon() const { return child<QSystemTrayIcon>("trycn1"); }
    QString statusLine() const { return child<QLabel>("pnl3")->text(); }
    QStringList groupMenuCaptions() const
    {
        QStringList out;
        for (QAction *a : menu("pm1")->actions())
            out << a->text();
        return out;
    }

    // The list menu as a right click in the list prepares it (with the
    // "Move to Group" items rebuilt); it is closed again at once.
    QMenu *preparedListMenu() const
    {
        QMenu *list = menu("pm3");
        emit table()->rightPressed(table()->viewport()->mapToGlobal(QPoint(4, 4)));
        list->hide();
        return list;
    }
    // The "Move to Group" items, prepared as for a right click.
    QList<QAction *> moveTargets() const
    {
        preparedListMenu();
        return menu("MovetoGroup1")->actions();
    }

    // The open editor's title and body boxes, or null without an editor.
    QLineEdit *editorTitle() const
    {
        return window->editor() ? window->editor()->findChild<QLineEdit *>(QStringLiteral("edt1")) : nullptr;
    }
    QPlainTextEdit *editorBody() const
    {
        return window->editor() ? window->editor()->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"))
                                : nullptr;
    }

    // --- the list ------------------------------------------------------------------------

    // The rows as "number:title", top to bottom.
    QStringList rows() const
    {
        QStringList out;
        NoteListModel *m = window->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + u':' + m->index(r, 1).data().toString();
        return out;
    }
    void selectNumbers(const QList<int> &numbers) const
    {
        NoteTable *list = table();
        list->clearSelection();
        NoteListModel *m = window->model();
        for (int n : numbers)
            list->selectionModel()->select(m->index(m->rowOfDisplayNumber(n), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selectedNumbers() const
    {
        QList<int> out;
        for (const QModelIndex &i : table()->selectionModel()->selectedRows())
            out << window->model()->displayNumber(i.row());
        std::sort(out.begin(), out.end(), std::greater<int>());
        return out;
    }
};

} // namespace qb::test
