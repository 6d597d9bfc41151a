// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's search box and note list.

#include <QLineEdit>
#include <QTableView>

namespace qb {

// The search box. The main menu's Enter and Del win over the box's own use
// of those keys; Escape empties a box that holds text.
//
// It asks for a search with searchRequested(): at once when the program
// sets the text, and once for a burst of typing. Keys that arrive together
// (while a search of a large list runs, say) are taken together, and only
// the newest text is searched: typing fast never queues up searches.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);

    // Runs a search that typing asked for and that has not run yet, so that
    // a command sees the list of the text the box shows.
    void searchNow();

signals:
    void searchRequested(const QString &text);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    void textWasChanged();

    bool m_typing = false;
    bool m_searchPending = false;
};

// The note list: reports its keys and right clicks to the window; the
// Menu key and Shift+F10 ask for the list's menu as a right click does.
//
// It acts as a list of whole rows: the focus frame goes round the current
// row, and with no row selected the first Home, End, arrow or Page key
// selects the row it lands on. Until the user or the program puts the
// current row somewhere, the list counts as standing above its top row:
// Qt shows the frame on the top row when the list gets the focus, and the
// first key selects the top row (End and Page Down count from there).
class NoteTable : public QTableView {
    Q_OBJECT
public:
    explicit NoteTable(QWidget *parent = nullptr);

    // Whether the current row was put there by the user or the program,
    // rather than by Qt when the list got the focus without one.
    bool cursorPlaced() const { return m_cursorPlaced; }
    // Makes the row current without selecting anything or scrolling, as
    // placed or not (after a refresh).
    void restoreCurrentRow(int row, bool placed);
    // The rectangle the focus frame goes round, in the viewport; empty
    // without a current row.
    QRect currentRowRect() const;
    // Lays the rows out now rather than at the next turn of the event loop
    // (after a refresh, for a paint that cannot wait).
    void layOutNow() { executeDelayedItemsLayout(); }

signals:
    void deletePressed();
    void viewPressed();
    void rightPressed(const QPoint &globalPos);
    // The Menu key or Shift+F10: the menu opens at the current row.
    void menuKeyPressed(const QPoint &globalPos);
    void resized();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // The first Home, End, arrow or Page key while no row is selected.
    void selectLandingRow(int key);
    // Where a menu asked for by a key opens: at the current row, else at
    // the list's top.
    QPoint menuPosition() const;

    bool m_cursorPlaced = false;
    bool m_placingOnFocus = false;
};

} // namespace qb
