// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note list's selection, by note id. Every refresh of the list is a
// model reset, which clears the selection: the selected notes and the
// current row's note are kept by id as the selection changes, and selected
// again after the refresh wherever they are still shown.

#include <QObject>
#include <QStringList>

#include <vector>

namespace qb {

class Notebook;
class NoteListModel;
class NoteTable;

class ListSelection : public QObject {
    Q_OBJECT
public:
    // Follows the table's selection from now on.
    ListSelection(const Notebook &notebook, NoteListModel *model, NoteTable *table, QObject *parent = nullptr);

    // The selected rows, top to bottom, and their notes' positions in the
    // group's list.
    std::vector<int> selectedRows() const;
    std::vector<qsizetype> selectedPositions() const;
    // Selects the rows of these notes where they are shown; near, when
    // given, holds for each id a position where its note stood not long ago.
    void select(const QStringList &ids, const std::vector<qsizetype> &near = {});

    // Keeps what is selected now (the table's selection changed).
    void keep();
    // Selects again what was kept, after a refresh.
    void restore();
    // A command chose the notes of the group shown that stay selected after
    // its refresh.
    void keepIds(const QStringList &ids);

private:
    // The row that shows this note (found first around a position where it
    // stood), or -1.
    int rowOfNote(const QString &id, qsizetype near) const;
    // The active group's name, or an empty name without one.
    QString shownGroup() const;

    const Notebook &m_notebook;
    NoteListModel *m_model;
    NoteTable *m_table;
    struct Kept {
        QString group; // the group whose notes these are
        QStringList ids;
        std::vector<qsizetype> positions; // where each stood, or empty
        QString currentId;
        qsizetype currentPosition = -1;
        bool currentPlaced = false;
    };
    Kept m_kept;
    bool m_restoring = false;
};

} // namespace qb
