// SPDX-License-Identifier: GPL-3.0-or-later
#include "undodelete.h"

#include "fileaccess.h"
#include "notebook.h"
#include "noteids.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace qb {

DeletedNotes DeletedNotes::capture(const Notebook &notebook, const std::vector<qsizetype> &positions)
{
    DeletedNotes d;
    if (!notebook.hasActiveGroup())
        return d;
    d.m_group = notebook.activeGroupName();
    std::vector<qsizetype> ascending = positions;
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    const NoteIndex &notes = notebook.notes();
    for (const qsizetype p : ascending) {
        if (p < 0 || p >= notes.size())
            continue;
        try {
            QByteArray bytes = readWholeFile(notebook.store().notePath(d.m_group, notes.id(p)));
            d.m_entries.appendWithTitleOf(notes.id(p), notes, p);
            d.m_positions.push_back(p);
            d.m_bytes.append(std::move(bytes));
        } catch (const FsError &) {
            // Not readable, so not deletable either, or a ghost entry.
        }
    }
    return d;
}

void DeletedNotes::keepRemoved(const QStringList &keptIds)
{
    // The delete's own account, not a look at the list: hashing every id of
    // a million entries cost more than the delete's index write.
    if (keptIds.isEmpty())
        return;
    const QSet<QString> kept(keptIds.cbegin(), keptIds.cend());
    DeletedNotes removed;
    removed.m_group = m_group;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (kept.contains(m_entries.id(i)))
            continue;
        removed.m_entries.appendWithTitleOf(m_entries.id(i), m_entries, i);
        removed.m_positions.push_back(m_positions[size_t(i)]);
        removed.m_bytes.append(m_bytes[i]);
    }
    *this = std::move(removed);
}

NoteIndex withRestored(const NoteIndex &current, const DeletedNotes &deleted, const QStringList &ids)
{
    // The notes back at their old ids go to their places, in the order of
    // the list: each lands where it stood, as far as the list reaches.
    std::vector<qsizetype> atOldPlace, atEnd;
    for (qsizetype i = 0; i < deleted.size(); ++i) {
        if (ids.value(i).isEmpty())
            continue;
        (ids[i] == deleted.entries().id(i) ? atOldPlace : atEnd).push_back(i);
    }
    NoteIndex notes;
    size_t next = 0;
    for (qsizetype c = 0; c < current.size() || next < atOldPlace.size();) {
        if (next < atOldPlace.size()
            && (c >= current.size() || deleted.position(atOldPlace[next]) <= notes.size())) {
            const qsizetype i = atOldPlace[next++];
            notes.appendWithTitleOf(ids[i], deleted.entries(), i);
        } else {
            notes.appendWithTitleOf(current.id(c), current, c);
            ++c;
        }
    }
    // The others at the end, in the order they stood.
    for (const qsizetype i : atEnd)
        notes.appendWithTitleOf(ids[i], deleted.entries(), i);
    return notes;
}

UndoPlan planUndo(const NoteIndex &current, const DeletedNotes &deleted,
                  const std::function<bool(const QString &id)> &isTaken)
{
    UndoPlan plan;
    plan.ids.resize(deleted.size());
    bool allFree = true;
    for (qsizetype i = 0; i < deleted.size(); ++i) {
        const QString id = deleted.entries().id(i);
        if (current.positionOfId(id) < 0 && !isTaken(id) && !plan.ids.contains(id))
            plan.ids[i] = id;
        else
            allFree = false;
    }
    if (!allFree) {
        // New ids come after those of the list with the others back in it.
        NoteIdSequence sequence(withRestored(current, deleted, plan.ids));
        for (QString &id : plan.ids) {
            if (!id.isEmpty())
                continue;
            do
                id = sequence.next();
            while (isTaken(id));
        }
    }
    plan.notes = withRestored(current, deleted, plan.ids);
    return plan;
}

CommandResult undoDelete(Notebook &notebook, const DeletedNotes &deleted, QStringList *ids)
{
    CommandResult result;
    if (deleted.isEmpty())
        return result;
    // The look the last command left comes before this one reads the index.
    result = notebook.confirmWritten();
    if (!result.error.isEmpty())
        return result;
    const QString &group = deleted.group();
    const int position = int(notebook.groups().indexOf(group));
    if (position < 0 || !notebook.isUsableGroup(position)) {
        result.notice = QCoreApplication::translate("UndoDelete",
                                                    "The group \"%1\" is gone: its deleted notes cannot come back "
                                                    "here. Their files are in the desktop's trash.")
                            .arg(group);
        return result;
    }
    const Store &store = notebook.store();
    QStringList created; // set aside until the index lists them
    UndoPlan plan;
    try {
        store.checkGroupFolder(group);
        FileStamp stamp;
        const NoteIndex current = store.readNoteIndex(group, &stamp);
        plan = planUndo(current, deleted, [&](const QString &id) {
            return store.noteFileTaken(group, id) || folderExists(store.notePath(group, id));
        });
        // The files first, set aside and never over anything: should the
        // program stop before the index lists them, the clean-up at the next
        // start removes them; once it lists them, it puts them in place.
        for (qsizetype i = 0; i < deleted.size(); ++i) {
            const QString aside = setAsidePath(store.notePath(group, plan.ids[i]));
            if (!createWholeFile(aside, deleted.bytes(i)))
                throw FsError(QCoreApplication::translate("UndoDelete",
                                                          "Cannot create \"%1\": a file of that name appeared meanwhile.")
                                  .arg(shownPath(aside)));
            created << aside;
        }
        NoteIndex list = plan.notes;
        store.replaceNoteIndex(group, list, stamp, [&](NoteIndex &notes) {
            // Another program changed the index since: the notes go back
            // into what it left, unless they are in it already.
            for (const QString &id : std::as_const(plan.ids))
                if (notes.positionOfId(id) >= 0)
                    return false;
            notes = withRestored(notes, deleted, plan.ids);
            return true;
        });
    } catch (const FsError &e) {
        for (const QString &path : std::as_const(created))
            removeFile(path); // listed nowhere: not kept
        result.error = e.text() + QCoreApplication::translate("UndoDelete", "\nNo note was brought back.");
        return result;
    }
    // Listed now: the files take their names.
    QStringList stuck;
    for (const QString &id : std::as_const(plan.ids)) {
        const QString path = store.notePath(group, id);
        QString reason;
        if (!renameFile(setAsidePath(path), path, &reason, nullptr, true))
            stuck << QStringLiteral("%1: %2").arg(shownPath(setAsidePath(path)), reason);
    }
    if (!stuck.isEmpty())
        result.error = QCoreApplication::translate("UndoDelete",
                                                   "These files could not take their names:\n%1\nThe notes are "
                                                   "listed; the next start puts their files in place.")
                           .arg(stuck.join(u'\n'));
    if (ids)
        *ids = plan.ids;
    result.changed = true;
    if (notebook.hasActiveGroup() && notebook.activeGroupName() == group) {
        try {
            notebook.loadNotes();
        } catch (const FsError &e) {
            result.error += (result.error.isEmpty() ? QString() : QStringLiteral("\n")) + e.text();
        }
    }
    return result;
}

} // namespace qb
