#include "undodelete.h"

#include "fileaccess.h"
#include "notebook.h"
#include "noteids.h"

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

void DeletedNotes::keepRemoved(const Notebook &notebook)
{
    const bool sameGroup = notebook.hasActiveGroup() && notebook.activeGroupName() == m_group;
    DeletedNotes kept;
    kept.m_group = m_group;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (sameGroup && notebook.notes().positionOfId(m_entries.id(i)) >= 0)
            continue;
        kept.m_entries.appendWithTitleOf(m_entries.id(i), m_entries, i);
        kept.m_positions.push_back(m_positions[size_t(i)]);
        kept.m_bytes.append(m_bytes[i]);
    }
    *this = std::move(kept);
}

UndoPlan planUndo(const NoteIndex &current, const DeletedNotes &deleted,
                  const std::function<bool(const QString &id)> &isTaken)
{
    UndoPlan plan;
    plan.ids.resize(deleted.size());
    // The notes whose ids are free go back to their places, in the order
    // of the list: each lands where it stood, as far as the list reaches.
    std::vector<qsizetype> atOldId;
    std::vector<qsizetype> atEnd;
    for (qsizetype i = 0; i < deleted.size(); ++i) {
        const QString id = deleted.entries().id(i);
        const bool free = current.positionOfId(id) < 0 && !isTaken(id)
            && std::none_of(atOldId.begin(), atOldId.end(),
                            [&](qsizetype k) { return deleted.entries().id(k) == id; });
        (free ? atOldId : atEnd).push_back(i);
    }
    size_t next = 0;
    for (qsizetype c = 0; c < current.size() || next < atOldId.size();) {
        const bool restoredHere = next < atOldId.size()
            && (c >= current.size() || deleted.position(atOldId[next]) <= plan.notes.size());
        if (restoredHere) {
            const qsizetype i = atOldId[next++];
            plan.ids[i] = deleted.entries().id(i);
            plan.notes.appendWithTitleOf(plan.ids[i], deleted.entries(), i);
        } else {
            plan.notes.appendWithTitleOf(current.id(c), current, c);
            ++c;
        }
    }
    // The others at the end, newest last as they stood, each with a new id.
    if (!atEnd.empty()) {
        NoteIdSequence ids(plan.notes);
        for (const qsizetype i : atEnd) {
            QString id;
            do
                id = ids.next();
            while (isTaken(id));
            plan.ids[i] = id;
            plan.notes.appendWithTitleOf(id, deleted.entries(), i);
        }
    }
    return plan;
}

CommandResult undoDelete(Notebook &notebook, const DeletedNotes &deleted, QStringList *ids)
{
    CommandResult result;
    if (deleted.isEmpty())
        return result;
    const QString &group = deleted.group();
    const int position = int(notebook.groups().indexOf(group));
    if (position < 0 || !notebook.isUsableGroup(position)) {
        result.notice = QStringLiteral("The group \"%1\" is gone: its deleted notes cannot come back here. "
                                       "Their files are in the desktop's trash.")
                            .arg(group);
        return result;
    }
    const Store &store = notebook.store();
    QStringList written;
    try {
        const NoteIndex current = store.readNoteIndex(group);
        const UndoPlan plan = planUndo(current, deleted, [&](const QString &id) {
            const QString path = store.notePath(group, id);
            return fileExists(path) || fileExists(setAsidePath(path)) || folderExists(path);
        });
        for (qsizetype i = 0; i < deleted.size(); ++i) {
            const QString path = store.notePath(group, plan.ids[i]);
            writeWholeFile(path, deleted.bytes(i));
            written << path;
        }
        store.writeNoteIndex(group, plan.notes);
        if (ids)
            *ids = plan.ids;
    } catch (const FsError &e) {
        for (const QString &path : std::as_const(written))
            removeFile(path); // listed nowhere: not kept
        result.error = e.text() + QStringLiteral("\nNo note was brought back.");
        return result;
    }
    result.changed = true;
    if (notebook.hasActiveGroup() && notebook.activeGroupName() == group) {
        try {
            notebook.loadNotes();
        } catch (const FsError &e) {
            result.error = e.text();
        }
    }
    return result;
}

} // namespace qb
