#pragma once

// A main window over a store in a private folder, with a scripted prompter.

#include "app/mainwindow.h"
#include "app/notelistmodel.h"
#include "app/state.h"
#include "support/fakeprompter.h"
#include "support/tempstore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace qb::test {

class MainWindowFixture {
public:
    TempStore dir;
    FakePrompter prompter;
    AppState state;
    std::unique_ptr<TQuillboxMF> window;

    MainWindowFixture() { state.settingsPath = dir.settingsPath(); }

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

    TQuillboxMF &open(bool trayAvailable = false)
    {
        window = std::make_unique<TQuillboxMF>(state, prompter);
        window->setTrayAvailable(trayAvailable);
        return *window;
    }

    // The window on screen, ready for keys and clicks.
    TQuillboxMF &openShown()
    {
        TQuillboxMF &w = open();
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("the main window was not exposed");
        return w;
    }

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
        window->lv1->clearSelection();
        NoteListModel *m = window->model();
        for (int n : numbers)
            window->lv1->selectionModel()->select(m->index(m->rowOfDisplayNumber(n), 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selectedNumbers() const
    {
        QList<int> out;
        for (const QModelIndex &i : window->lv1->selectionModel()->selectedRows())
            out << window->model()->displayNumber(i.row());
        std::sort(out.begin(), out.end(), std::greater<int>());
        return out;
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QString::fromLatin1(name)); }
    QString statusLine() const { return window->pnl3->text(); }
};

} // namespace qb::test
