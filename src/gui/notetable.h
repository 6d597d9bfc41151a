#pragma once

// The main window's search box and note list.

#include <QLineEdit>
#include <QTableView>

namespace qb {

// The search box. The main menu's Enter and Del win over the box's own use
// of those keys.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *e) override;
};

// The note list: reports its keys and right clicks to the window.
class NoteTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void deletePressed();
    void viewPressed();
    void rightPressed(const QPoint &globalPos);
    void resized();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

} // namespace qb
