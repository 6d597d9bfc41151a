#include "notetable.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qb {

namespace {

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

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
    QTableView::keyPressEvent(e);
}

// A double click anywhere in the list views the selected note.
void NoteTable::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit viewPressed();
}

void NoteTable::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    emit resized();
}

void NoteTable::mousePressEvent(QMouseEvent *e)
{
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::RightButton && selectionModel() && selectionModel()->hasSelection())
        emit rightPressed(e->globalPosition().toPoint());
}

} // namespace qb
