// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notebook: the groups, the active group's notes and what the list shows,
// and every command that changes the store.
//
// Each command takes its inputs explicitly and returns what happened. The
// rule they all keep: when a command returns, whether it did everything,
// part of it or nothing, the groups and notes in memory are what the files
// say, no entry is listed without its note file, no file that another entry
// names is overwritten, and the result says what was and was not done.

#include "fileaccess.h"
#include "noteindex.h"
#include "store.h"
#include "textsearch.h"
#include "titlesearch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>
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

// What to do when a note's file was changed by another program since the
// editor read it.
enum class ChangedNote {
    Ask,       // store nothing and say so (SaveResult::changedOnDisk)
    Overwrite, // replace the other program's text
    SaveAsNew, // keep both: this text becomes a new note
};

// What the editor asks to store. An empty id stands for a note not stored
// yet; position is where the note stood when the editor opened (a hint: a
// note is found by its id); file is the note file as the editor last read
// or wrote it.
struct NoteDraft {
    QString id;
    qsizetype position = -1;
    QString title;
    QString body;
    FileStamp file;
    ChangedNote ifChanged = ChangedNote::Ask;
};

struct SaveResult {
    QString id;                 // the note's id once stored; empty when nothing was stored
    bool addedNew = false;      // the note was added to the group, not updated
    bool changedOnDisk = false; // nothing stored: another program changed the note (ChangedNote::Ask)
    FileStamp file;             // the note file as this save left it
    QString error;              // what failed, and what was and was not stored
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
    // A group whose name cannot name a folder inside the store (a line of a
    // hand-edited group index) is listed but never used: nothing is read,
    // created or written for it, and it cannot be made active.
    bool isUsableGroup(int position) const
    {
        return position >= 0 && position < m_groups.size() && m_groupProblems[position].isEmpty();
    }
    // Why the group at this position cannot be used, or an empty text.
    QString groupProblem(int position) const { return m_groupProblems.value(position); }
    // One message naming every line of the group index that cannot name a
    // group, with the reason; empty when there is none.
    QString unusableGroupsMessage() const;
    bool hasActiveGroup() const { return isUsableGroup(m_active); }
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
    // Starts reading the active group's note index on another thread, so
    // that the reading of a large group overlaps other work; the next
    // loadNotes() of that group takes what was read, or raises what the
    // read raised. Nothing else changes until then.
    void startLoadingNotes();
    // The text of a note; with a stamp, also what its file was when read.
    QString readNoteBody(qsizetype position, FileStamp *stamp = nullptr) const;
    // The same as the file's bytes, for a reader that decodes them as it goes.
    QByteArray readNoteFile(qsizetype position, FileStamp *stamp = nullptr) const;

    // Whether another program changed the group index, or the active
    // group's note index, since the notebook last read or wrote it.
    bool groupsChangedOnDisk() const;
    bool notesChangedOnDisk() const;

    // --- after a crash ---
    // Lists what writes and deletes cut short left in the store root and in
    // the folder of every usable group (see Store::findLeftovers). The search
    // works on copies: it may run on another thread while the notebook goes
    // on; its findings are cleaned up with qb::cleanUpLeftovers.
    std::function<std::vector<FoundLeftovers>()> leftoverSearch() const;
    // Both at once, here. Only for the one copy of the program that writes
    // the store: another writer's temporary files look the same.
    Leftovers cleanUpLeftovers() const;

    // --- the search ---
    // Narrows the list to the titles that hold the text; an empty text, or
    // showWholeGroup(), shows the whole group again. When another program
    // changes the notes, the search runs again on what it left.
    void search(QStringView text);
    const QString &searchText() const { return m_searchText; }
    void showWholeGroup();
    // Titles only or titles and text, accents kept or ignored. The search
    // showing runs again with the new options.
    void setSearchOptions(const SearchOptions &options);
    const SearchOptions &searchOptions() const { return m_searchOptions; }
    // The folded text of the active group's notes, which a search with text
    // too looks in: built elsewhere (BodyIndex::build, on a worker thread)
    // and handed over. One for another group or other options is dropped.
    // Until one is handed over, a search finds titles only. The notebook's
    // own saves keep it up to date at once; its deletes and moves as soon
    // as the list is searched again.
    // `prepared`: a search whose memory a worker took already for these
    // notes and options (NoteSearch::reserveHits()); else it is taken
    // here, on this thread.
    void setBodyIndex(BodyIndex index, std::optional<NoteSearch> prepared = {});
    // The index handed over, or null; null too when it is not for the
    // active group and the options of now (a new one is needed).
    BodyIndex *bodyIndex();
    void dropBodyIndex() { m_bodies.reset(); }

    // --- commands ---
    // Adds a group (the typed name, trimmed) and makes it active.
    CommandResult addGroup(const QString &typedName);
    // The groups a typed name removes, in order: none for an empty name or "default".
    std::vector<int> groupsToRemove(const QString &typedName) const;
    // Removes a group with its folder and every note in it.
    CommandResult removeGroup(int position);
    // What comes after a delete's or a move's index is written, and what a
    // person does not wait for: the deleted notes' files going to the
    // trash, a finished move's record removed. With Finish::Later it waits
    // for finishCommand(), which the caller runs before anything else (the
    // window paints the list first); the store is whole either way, after
    // a kill too (the next start removes set-aside files and finishes a
    // recorded move).
    enum class Finish { Now, Later };
    // What a command left for Finish::Later; what fails is added to its result.
    void finishCommand(CommandResult &result);
    // Deletes the notes at these positions of notes(); their files go to
    // the desktop's trash, or where the volume has none, are removed.
    CommandResult deleteNotes(std::vector<qsizetype> positions, Finish finish = Finish::Now);
    // Moves the notes at these positions of notes() into another group,
    // where each takes a new id.
    CommandResult moveNotes(std::vector<qsizetype> positions, int targetGroup, Finish finish = Finish::Now);
    // Finishes or undoes a move of notes that was cut short (a kill, a
    // failure): see Store::MoveRecord. Only for the one copy of the program
    // that writes the store, before it shows the notes.
    CommandResult finishInterruptedMove();
    // Stores a note of the active group: its body to its file, its title
    // (on one line) to the note index. A draft without an id, or whose note
    // is no longer listed, is stored as a new note. A new note's file takes
    // its name once the index lists it and a look at the index found no
    // other program's note under its id; with Finish::Later that look and
    // the rename wait for finishSave(), which the caller runs before
    // anything else (the window shows the list first).
    SaveResult saveNote(const NoteDraft &draft, Finish finish = Finish::Now);
    // What saveNote() left for Finish::Later, into the same result (the id
    // may change; a failure clears it, as saveNote() would have). Returns
    // whether the list changed since saveNote() returned.
    bool finishSave(SaveResult &result);
    // A command that rewrote the active group's index (a delete, a move, a
    // note's new title) returns once the new file is in place, and leaves the look
    // after its rename (Store::confirmNoteIndex) to this: a window shows the
    // list first, then calls it. Anything that reads or writes the index
    // takes the look first. `changed` when another program had replaced the
    // index and the list now holds its change too.
    CommandResult confirmWritten();
    bool hasUnconfirmedWrite() const { return m_unconfirmed.has_value() || m_newNote.has_value(); }

private:
    // Whether the look left by a command found another program's change
    // (the list is then the file's); raises FsError.
    bool lookAtWritten();
    // After a command wrote the active group's index without the look:
    // the change it made, applied again to what another program may have
    // written meanwhile.
    void lookLater(const QString &group, Store::NoteIndexChange change);
    // Reads the active group's notes again after a command. A failure is
    // added to the result.
    void reloadNotes(QString &error);
    // After a command wrote the active group's index: reads it again only
    // when another program changed it since.
    void catchUpAfterWrite(QString &error);
    void reloadGroups(QString &error);
    // Before a command rewrites an index: reads it again when another
    // program changed it, so that the command applies its own change to
    // what is on disk now. True when it did. Raise FsError.
    bool catchUpNotes();
    // The same before a command on the notes at these positions: another
    // program may have changed the index since it was read, and the notes
    // are found again by their ids in what it left.
    void catchUpNotes(std::vector<qsizetype> &positions);
    bool catchUpGroups();
    // The positions of these notes in the list, top row first, for those
    // still in it.
    std::vector<qsizetype> positionsOfIds(const QStringList &ids) const;
    // The group's note index: what startLoadingNotes() read, or read now.
    NoteIndex readNotes(const QString &group, FileStamp &stamp);
    // The shown rows once the list is as this notebook left it.
    void keepShown();
    // Lists a new note whose file is set aside under `id`, as `title`; when
    // another program listed a note of that id meanwhile, this one takes a
    // free id (`id` then names it). `givenUp`: an id the note was listed
    // under and left, as another program's note file took it. Returns
    // whether the index holds another program's change too; raises FsError.
    bool listNewNote(const QString &group, QString &id, const QString &givenUp, const QString &title,
                     Store::LookAfter lookAfter = Store::LookAfter::Now);
    // The change to an index that lists a new note (see listNewNote).
    Store::NoteIndexChange newNoteListed(const QString &group, QString &id, const QString &givenUp,
                                         const QString &title);
    // A save that failed: nothing stored as far as the result goes, and
    // the notes read again as the files now say.
    void saveFailed(SaveResult &result, const FsError &e);
    // A note saved: its title folded for the search, and the rows shown
    // again (searched again when `merged`, another program's change in it).
    void showSaved(bool merged);
    // Renames a new note's set-aside file to the first id after `listed`'s
    // that no file has, and returns that id; raises FsError.
    QString setAsideUnderFreeId(const QString &group, const QString &id, const NoteIndex &listed) const;
    // After a command wrote the active group's index into m_notes: its
    // stamp; `merged` when it holds another program's change too, else the
    // shown rows lose the removed positions.
    void adoptWritten(const FileStamp &stamp, bool merged, const std::vector<qsizetype> &removedAscending);
    // Brings the files and indexes of a recorded move to one side and
    // removes the record; returns what could not be done (the record then
    // stays). Raises FsError.
    QString repairMove(const Store::MoveRecord &record, bool &changed);

    Store m_store;
    void setGroups(QStringList groups);

    QStringList m_groups;
    QStringList m_groupProblems; // per group: why it cannot be used, or empty
    int m_active = 0;
    NoteIndex m_notes;
    ShownList m_shown;
    bool m_searchActive = false;
    QString m_searchText;
    NoteSearch m_noteSearch; // the hits of the last search, for the next keystroke
    SearchOptions m_searchOptions;
    std::optional<BodyIndex> m_bodies;
    // Keeps a saved note's text in the body index.
    void bodySaved(const QString &group, const QString &id, QStringView body);
    // The group index and the note index of m_notesGroup as last read or
    // written; a look that finds a file unchanged may settle its stamp.
    mutable FileStamp m_groupsStamp;
    mutable FileStamp m_notesStamp;
    struct Unconfirmed {
        QString group;
        Store::NoteIndexChange change;
    };
    std::optional<Unconfirmed> m_unconfirmed;
    struct Deleted {
        QString group, id, title;
    };
    std::vector<Deleted> m_toTrash; // see finishCommand()
    bool m_moveRecordDone = false;  // see finishCommand()
    struct NewNote {
        QString group, id, title, body;
    };
    std::optional<NewNote> m_newNote; // see finishSave()
    QString m_notesGroup;
    struct ReadNotes {
        NoteIndex notes;
        FileStamp stamp;
    };
    std::future<ReadNotes> m_notesBeingRead; // see startLoadingNotes()
    QString m_groupBeingRead;
};

} // namespace qb
