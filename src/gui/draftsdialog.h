// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The dialog that offers back the drafts an earlier run left: each with its
// title, its group, when it was typed and what it is. The person restores
// one into the editor, saves it as a new note or throws it away; closing
// the dialog keeps them all for the next start.

#include "prompter.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace qb {

class DraftsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DraftsDialog(const QList<DraftRow> &rows, QWidget *parent = nullptr);

    // What was chosen; Later when the dialog was closed.
    DraftChoice choice() const { return m_choice; }

private:
    void choose(DraftAnswer answer);
    void updateButtons();

    QTreeWidget *m_list = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_saveAsNew = nullptr;
    QPushButton *m_throwAway = nullptr;
    DraftChoice m_choice;
};

} // namespace qb
