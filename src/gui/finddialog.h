// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor's modeless find dialog: the find text, match case, whole word,
// the direction and Find Next. It keeps its text and options while it
// exists; closing it only hides it.

#include "textfind.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qb {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent);

    QString findText() const;
    // At most MaxFindTextLength characters are kept.
    void setFindText(const QString &text);
    FindOptions options() const;
    // Shows the dialog; the first time beside the given window.
    void showBeside(const QWidget *window);

signals:
    void findNext();

private:
    QLineEdit *m_findText = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    QPushButton *m_findNext = nullptr;
    bool m_placed = false;
};

} // namespace qb
