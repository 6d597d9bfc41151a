// SPDX-License-Identifier: GPL-3.0-or-later
#include "notetable.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace qb {

namespace {

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The cells draw no focus frame of their own: the list draws one round the
// whole current row.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

} // namespace

NoteTable::NoteTable(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new RowDelegate(this));
    // A list of rows, not a grid of cells: Tab moves on to the next control.
    setTabKeyNavigation(false);
}

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &SearchBox::textWasChanged);
}

void SearchBox::textWasChanged()
{
    if (!m_typing) {
        m_searchPending = false;
        emit searchRequested(text());
        return;
    }
    if (m_searchPending)
        return;
    m_searchPending = true;
    // Runs once the keys already waiting have been handled.
    QMetaObject::invokeMethod(this, &SearchBox::searchNow, Qt::QueuedConnection);
}

void SearchBox::searchNow()
{
    if (!m_searchPending)
        return;
    m_searchPending = false;
    emit searchRequested(text());
}

void SearchBox::keyPressEvent(QKeyEvent *e)
{
    // Escape empties the box and shows the whole group at once; an empty
    // box leaves the key to the window.
    if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (text().isEmpty()) {
            e->ignore();
            return;
        }
        clear();
        e->accept();
        return;
    }
    m_typing = true;
    const auto done = qScopeGuard([this] { m_typing = false; });
    QLineEdit::keyPressEvent(e);
}

void SearchBox::inputMethodEvent(QInputMethodEvent *e)
{
    m_typing = true;
    const auto done = qScopeGuard([this] { m_typing = false; });
    QLineEdit::inputMethodEvent(e);
}

bool SearchBox::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (k->key() == Qt::Key_Delete || isEnter(k->key()))) {
            e->ignore(); // let the main menu's shortcut take it
            return true;
        }
    }
    return QLineEdit::event(e);
}

void NoteTable::keyPressEvent(QKeyEvent *e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        emit menuKeyPressed(menuPosition());
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    if (isEnter(e->key()) || (e->key() == Qt::Key_O && (e->modifiers() & Qt::ControlModifier))) {
        emit viewPressed();
        return;
    }
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier)) {
        selectAll();
        return;
    }
    if (isNavigationKey(e->key()) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && model()
        && model()->rowCount() > 0 && !selectionModel()->hasSelection()) {
        selectLandingRow(e->key());
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void NoteTable::selectLandingRow(int key)
{
    CursorAction action = MoveDown;
    switch (key) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Left: action = MoveLeft; break;
    case Qt::Key_Right: action = MoveRight; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    default: break;
    }
    QModelIndex target;
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_cursorPlaced) {
        target = moveCursor(action, Qt::NoModifier);
        if (!target.isValid())
            target = current; // Up on the top row
    } else {
        // Above the top row: every key lands on it, End and Page Down
        // count from it.
        const QModelIndex top = model()->index(0, current.isValid() ? current.column() : 0);
        if (action == MoveEnd || action == MovePageDown) {
            selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
            target = moveCursor(action, Qt::NoModifier);
        }
        if (!target.isValid())
            target = top;
    }
    // Selects the row, and starts a Shift selection there.
    setCurrentIndex(target);
    m_cursorPlaced = true;
}

QModelIndex NoteTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the top and the bottom row, as in a list (a
    // table's would go to the first and last cell of the row).
    if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void NoteTable::restoreCurrentRow(int row, bool placed)
{
    const QModelIndex index = model()->index(row, 0);
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
    m_cursorPlaced = placed && index.isValid();
}

void NoteTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_cursorPlaced = current.isValid() && !m_placingOnFocus;
    // The frame goes round whole rows: both rows are drawn again.
    viewport()->update();
}

void NoteTable::focusInEvent(QFocusEvent *e)
{
    m_placingOnFocus = true;
    QTableView::focusInEvent(e);
    m_placingOnFocus = false;
}

QRect NoteTable::currentRowRect() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return {};
    const int row = current.row();
    return visualRect(model()->index(row, 0)) | visualRect(model()->index(row, model()->columnCount() - 1));
}

void NoteTable::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // The focus frame where a cell would have drawn it, round the whole
    // row; the style decides, as for a cell, whether it shows now.
    if (!hasFocus())
        return;
    const QRect row = currentRowRect();
    if (row.isEmpty() || !row.intersects(e->rect()))
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = row;
    frame.state |= QStyle::State_HasFocus;
    const bool selected = selectionModel()->isRowSelected(currentIndex().row(), QModelIndex());
    frame.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

// A double click anywhere in the list views the selected note.
void NoteTable::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit viewPressed();
}

// The window system's own request for a menu from the keyboard (X11 sends
// one after the Menu key's press): at the current row, not at the mouse.
// The window opens the menu once for the two.
void NoteTable::contextMenuEvent(QContextMenuEvent *e)
{
    if (e->reason() != QContextMenuEvent::Keyboard) {
        e->ignore(); // a right click opens the menu on its press
        return;
    }
    emit menuKeyPressed(menuPosition());
    e->accept();
}

QPoint NoteTable::menuPosition() const
{
    const QRect row = currentRowRect().intersected(viewport()->rect());
    const QPoint at = row.isEmpty() ? QPoint(4, 4) : QPoint(row.left() + 24, row.center().y());
    return viewport()->mapToGlobal(at);
}

void NoteTable::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    emit resized();
}

void NoteTable::mousePressEvent(QMouseEvent *e)
{
    // A click on a row puts the current row there, even where Qt had put it.
    if (indexAt(e->position().toPoint()).isValid())
        m_cursorPlaced = true;
    QTableView::mousePressEvent(e);
    // The window decides whether its menu opens (a selected row, or a
    // delete to undo).
    if (e->button() == Qt::RightButton)
        emit rightPressed(e->globalPosition().toPoint());
}

} // namespace qb
