// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Undo Delete: the notes of the last delete, kept in memory until the
// program ends (their index lines, their places in the list and their
// files' bytes, read before the delete), and the command that brings them
// back. The bytes in memory make the undo independent of the desktop's
// trash: it works also where the store's volume has none.

#include "noteindex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qb {

class Notebook;
struct CommandResult;

class DeletedNotes {
public:
    // Before a delete of the notes at these positions of the active group:
    // their entries and their files' bytes. A note whose file cannot be
    // read is left out: it cannot come back whole.
    static DeletedNotes capture(const Notebook &notebook, const std::vector<qsizetype> &positions);
    // After the delete: only the notes it removed stay; those it left in
    // the list (its result's kept ids) go.
    void keepRemoved(const QStringList &keptIds);

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const QString &group() const { return m_group; }
    // The entries (id and title), in the order of the group's list.
    const NoteIndex &entries() const { return m_entries; }
    qsizetype position(qsizetype i) const { return m_positions[size_t(i)]; }
    const QByteArray &bytes(qsizetype i) const { return m_bytes[i]; }

private:
    QString m_group;
    NoteIndex m_entries;
    std::vector<qsizetype> m_positions; // where each entry stood
    QList<QByteArray> m_bytes;          // each note file
};

// Where the notes go back to: each at its old id and place in the list when
// no entry lists that id and no file stands at its name, else at the end of
// the list with a new id. The list and the ids given, in `entries` order.
struct UndoPlan {
    NoteIndex notes;
    QStringList ids;
};
// isTaken tells whether a file (or a note file set aside) stands at an id's name.
UndoPlan planUndo(const NoteIndex &current, const DeletedNotes &deleted,
                  const std::function<bool(const QString &id)> &isTaken);
// A list with the deleted notes in it under these ids: at their places
// where an id is the old one, at the end otherwise; an empty id is left out.
NoteIndex withRestored(const NoteIndex &current, const DeletedNotes &deleted, const QStringList &ids);

// Brings the notes of a delete back into their group: the files first,
// created set aside and never over anything, then the index (never over
// another program's change), then the files take their names; the notebook
// reads the group again when it is the active one. On failure nothing is
// listed and the files created are removed again. `ids` gets the notes'
// ids now.
CommandResult undoDelete(Notebook &notebook, const DeletedNotes &deleted, QStringList *ids = nullptr);

} // namespace qb
