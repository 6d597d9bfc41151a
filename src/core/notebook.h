#pragma once

// The notebook: the groups, the active group's notes and what the list shows,
// and every command that changes the store.
//
// Each command takes its inputs explicitly and returns what happened. The
// rule they all keep: when a command returns, whether it did everything,
// part of it or nothing, the groups and notes in memory are what the files
// say, no entry is listed without its note file, no file that another entry
// names is overwritten, and the result says what was and was not done.

#include "noteindex.h"
#include "store.h"
#include "titlesearch.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qb {

struct CommandResult {
    // A refusal that changed nothing, to show as information.
    QString notice;
    // What failed, and what was and was not done.
    QString error;
    // The notes the command left where they were (rows that failed), by id.
    QStringList keptIds;
    // Whether the store changed.
    bool changed = false;

    bool succeeded() const { return notice.isEmpty() && error.isEmpty(); }
};

// What the editor asks to store. An empty id stands for a note not stored
// yet; position is where the note stood when the editor opened (a hint: a
// note is found by its id).
struct NoteDraft {
    QString id;
    qsizetype position = -1;
    QString title;
    QString body;
};

struct SaveResult {
    QString id;            // the note's id once stored; empty when nothing was stored
    bool addedNew = false; // the note was added to the group, not updated
    QString error;         // what failed, and what was and was not stored
    bool succeeded() const { return !id.isEmpty() && error.isEmpty(); }
};

class Notebook {
public:
    explicit Notebook(QString storeRoot = QStringLiteral("Notes\\"));

    void setStoreRoot(QString root);
    const Store &store() const { return m_store; }

    // --- groups ---
    const QStringList &groups() const { return m_groups; }
    int activeGroup() const { return m_active; }
    bool hasActiveGroup() const { return m_active >= 0 && m_active < m_groups.size(); }
    // Raises FsError when no group is active (a group index without groups).
    QString activeGroupName() const;
    // Makes another group active; the notes are read by loadNotes().
    void setActiveGroup(int position) { m_active = position; }

    // --- the active group's notes and the list ---
    const NoteIndex &notes() const { return m_notes; }
    const ShownList &shown() const { return m_shown; }
    // Whether a search with hits is showing.
    bool searchActive() const { return m_searchActive; }
    qsizetype shownCount() const { return m_shown.count(m_notes); }
    // The position in notes() of a shown row's display number (1-based).
    qsizetype positionOf(qsizetype displayNumber) const { return m_shown.positionOf(displayNumber); }

    // --- reading: raise FsError; memory changes only when a read succeeds ---
    // Creates the store with the group "Default" when it has no group index;
    // the first group becomes active. True when it did.
    bool createStoreIfMissing();
    // Reads the group index. An active group outside it falls back to the first.
    void loadGroups();
    void ensureGroupFolders() const;
    // Reads the active group's note index. Without a search the list shows
    // the whole group; during one it keeps its hits.
    void loadNotes();
    QString readNoteBody(qsizetype position) const;

    // --- the search ---
    // Narrows the list to the titles that hold the text; an empty text, or
    // showWholeGroup(), shows the whole group again.
    void search(QStringView text);
    void showWholeGroup();

    // --- commands ---
    // Adds a group (the typed name, trimmed) and makes it active.
    CommandResult addGroup(const QString &typedName);
    // The groups a typed name removes, in order: none for an empty name or "default".
    std::vector<int> groupsToRemove(const QString &typedName) const;
    // Removes a group with its folder and every note in it.
    CommandResult removeGroup(int position);
    // Deletes the notes at these positions of notes(), with their files.
    CommandResult deleteNotes(std::vector<qsizetype> positions);
    // Moves the notes at these positions of notes() into another group,
    // where each takes a new id.
    CommandResult moveNotes(std::vector<qsizetype> positions, int targetGroup);
    // Stores a note of the active group: its body to its file, its title
    // (on one line) to the note index. A draft without an id, or whose note
    // is no longer listed, is stored as a new note.
    SaveResult saveNote(const NoteDraft &draft);

private:
    // Reads the active group's notes again after a command, keeping the
    // shown hits that still name entries. A failure is added to the result.
    void reloadNotes(QString &error);
    void reloadGroups(QString &error);

    Store m_store;
    QStringList m_groups;
    int m_active = 0;
    NoteIndex m_notes;
    ShownList m_shown;
    bool m_searchActive = false;
};

} // namespace qb
