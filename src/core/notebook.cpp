#include "notebook.h"

#include "fileaccess.h"
#include "groupnames.h"
#include "noteids.h"
#include "storeformats.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>

namespace qb {

namespace {

// The hits that remain after the given positions left the group, each moved
// down by the number of removed positions below it.
std::vector<quint32> remainingHits(const std::vector<quint32> &hits, const std::vector<qsizetype> &removedAscending)
{
    std::vector<quint32> out;
    out.reserve(hits.size());
    size_t below = 0;
    for (const quint32 h : hits) {
        while (below < removedAscending.size() && removedAscending[below] < qsizetype(h))
            ++below;
        if (below < removedAscending.size() && removedAscending[below] == qsizetype(h))
            continue;
        out.push_back(quint32(h - below));
    }
    return out;
}

// Valid positions from the top row down: highest first, each once.
std::vector<qsizetype> topDown(std::vector<qsizetype> positions, qsizetype size)
{
    std::erase_if(positions, [size](qsizetype p) { return p < 0 || p >= size; });
    std::sort(positions.begin(), positions.end(), std::greater<>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void addLine(QString &text, const QString &line)
{
    if (line.isEmpty())
        return;
    if (!text.isEmpty())
        text += u'\n';
    text += line;
}

// Why a group is not used that names the folder of the group on that line
// (0-based) where case is ignored.
QString sharedFolderProblem(int line, const QString &name)
{
    return QStringLiteral("It names the same folder as line %1, \"%2\", where a file system ignores case "
                          "(Windows, macOS, a FAT or exFAT drive); only that group is used.")
        .arg(line + 1)
        .arg(name);
}

QString unusableIds(const QString &group, const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << u'"' + id + u'"';
    return QStringLiteral("In the note index of the group \"%1\", %2 %3 not a note number; %4 left as %5.")
        .arg(group, quoted.join(QStringLiteral(", ")), ids.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             ids.size() == 1 ? QStringLiteral("that entry was") : QStringLiteral("those entries were"),
             ids.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

// Whether a selected note's id can name its file; one that cannot is kept
// where it is and named in the result.
bool keepIfUnusable(const QString &id, QStringList &unusable, CommandResult &result)
{
    if (isNoteId(id))
        return true;
    unusable << id;
    result.keptIds << id;
    return false;
}

} // namespace

Notebook::Notebook(QString storeRoot) : m_store(std::move(storeRoot)) {}

void Notebook::setStoreRoot(QString root)
{
    m_store = Store(std::move(root));
}

QString Notebook::activeGroupName() const
{
    if (!hasActiveGroup())
        throw FsError(QStringLiteral("There is no active group: the group index lists no group that can be used."));
    return m_groups[m_active];
}

void Notebook::setGroups(QStringList groups)
{
    m_groups = std::move(groups);
    m_groupProblems.clear();
    const std::vector<qsizetype> sameFolder = sameFoldersAbove(m_groups);
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        QString problem = groupFolderProblem(m_groups[i]);
        if (const qsizetype above = sameFolder[size_t(i)]; problem.isEmpty() && above >= 0)
            problem = sharedFolderProblem(int(above), m_groups[above]);
        m_groupProblems << problem;
    }
}

QString Notebook::unusableGroupsMessage() const
{
    QStringList lines;
    for (int i = 0; i < m_groups.size(); ++i)
        if (!m_groupProblems[i].isEmpty())
            lines << QStringLiteral("Line %1, \"%2\": %3").arg(i + 1).arg(m_groups[i], m_groupProblems[i]);
    if (lines.isEmpty())
        return {};
    return QStringLiteral("These lines of the group index \"%1\" cannot name a group folder; those groups are "
                          "not used:\n")
               .arg(shownPath(m_store.groupIndexPath()))
        + lines.join(u'\n');
}

// --- reading ---------------------------------------------------------------------

bool Notebook::createStoreIfMissing()
{
    if (!m_store.createIfMissing())
        return false;
    m_active = 0;
    return true;
}

void Notebook::loadGroups()
{
    const QString activeName = hasActiveGroup() ? m_groups[m_active] : QString();
    FileStamp stamp;
    QStringList groups = m_store.readGroupIndex(&stamp);
    const bool hadGroups = !m_groups.isEmpty();
    setGroups(std::move(groups));
    m_groupsStamp = stamp;
    // Another program may have added or removed lines above the active
    // group: it stays active by its name.
    if (hadGroups && !activeName.isEmpty() && (!hasActiveGroup() || m_groups[m_active] != activeName)) {
        const qsizetype at = m_groups.indexOf(activeName);
        if (at >= 0)
            m_active = int(at);
    }
    if (!hasActiveGroup()) {
        // Out of range, or a group that cannot be used: the first one that can.
        m_active = 0;
        while (m_active < m_groups.size() && !isUsableGroup(m_active))
            ++m_active;
        if (m_active == m_groups.size())
            m_active = 0;
    }
}

void Notebook::ensureGroupFolders() const
{
    QStringList usable;
    for (int i = 0; i < m_groups.size(); ++i)
        if (isUsableGroup(i))
            usable << m_groups[i];
    m_store.ensureGroupFolders(usable);
}

void Notebook::loadNotes()
{
    const QString group = activeGroupName();
    FileStamp stamp;
    NoteIndex notes = readNotes(group, stamp);
    const bool asKnown = group == m_notesGroup && stamp == m_notesStamp;
    m_notes = std::move(notes);
    m_notesStamp = stamp;
    m_notesGroup = group;
    if (!asKnown && !m_searchText.isEmpty()) {
        // Changed by another program, or another group: the search runs again.
        search(QString(m_searchText));
    } else {
        keepShown();
    }
}

void Notebook::keepShown()
{
    if (!m_searchActive) {
        m_shown.whole = true;
        m_shown.hits.clear();
    } else {
        // The index is as this notebook left it: the hits still name their
        // entries, also a saved one whose new title no longer matches.
        std::erase_if(m_shown.hits, [this](quint32 h) { return qsizetype(h) >= m_notes.size(); });
    }
}

void Notebook::startLoadingNotes()
{
    if (!hasActiveGroup())
        return;
    m_groupBeingRead = activeGroupName();
    m_notesBeingRead = std::async(std::launch::async, [store = m_store, group = m_groupBeingRead] {
        ReadNotes read;
        read.notes = store.readNoteIndex(group, &read.stamp);
        return read;
    });
}

NoteIndex Notebook::readNotes(const QString &group, FileStamp &stamp)
{
    if (m_notesBeingRead.valid()) {
        std::future<ReadNotes> reading = std::move(m_notesBeingRead);
        if (m_groupBeingRead == group) {
            ReadNotes read = reading.get();
            stamp = read.stamp;
            return std::move(read.notes);
        }
        // Another group became active since: that read is of no use, and
        // what it raised is no one's concern. The future waits for it.
    }
    return m_store.readNoteIndex(group, &stamp);
}

QString Notebook::readNoteBody(qsizetype position, FileStamp *stamp) const
{
    return m_store.readNote(activeGroupName(), m_notes.id(position), stamp);
}

bool Notebook::groupsChangedOnDisk() const
{
    return changedSince(m_store.groupIndexPath(), m_groupsStamp);
}

bool Notebook::notesChangedOnDisk() const
{
    if (!hasActiveGroup())
        return false;
    const QString group = m_groups[m_active];
    return group != m_notesGroup || changedSince(m_store.noteIndexPath(group), m_notesStamp);
}

bool Notebook::catchUpNotes()
{
    if (!notesChangedOnDisk())
        return false;
    loadNotes();
    return true;
}

void Notebook::catchUpNotes(std::vector<qsizetype> &positions)
{
    if (!notesChangedOnDisk())
        return;
    QStringList wanted;
    for (const qsizetype p : positions)
        wanted << m_notes.id(p);
    loadNotes();
    positions = positionsOfIds(wanted);
}

bool Notebook::catchUpGroups()
{
    if (!groupsChangedOnDisk())
        return false;
    loadGroups();
    return true;
}

std::vector<qsizetype> Notebook::positionsOfIds(const QStringList &ids) const
{
    QHash<QByteArrayView, qsizetype> first;
    first.reserve(m_notes.size());
    for (qsizetype i = m_notes.size() - 1; i >= 0; --i)
        first.insert(m_notes.idUtf8(i), i);
    std::vector<qsizetype> positions;
    for (const QString &id : ids) {
        const auto it = first.constFind(utf8OfText(id));
        if (it != first.cend())
            positions.push_back(*it);
    }
    return topDown(std::move(positions), m_notes.size());
}

void Notebook::reloadNotes(QString &error)
{
    try {
        loadNotes();
    } catch (const FsError &e) {
        addLine(error, e.text());
    }
}

void Notebook::catchUpAfterWrite(QString &error)
{
    try {
        catchUpNotes();
    } catch (const FsError &e) {
        addLine(error, e.text());
    }
}

void Notebook::reloadGroups(QString &error)
{
    try {
        loadGroups();
    } catch (const FsError &e) {
        addLine(error, e.text());
    }
}

// --- leftovers -------------------------------------------------------------------

std::function<std::vector<FoundLeftovers>()> Notebook::leftoverSearch() const
{
    QStringList groups;
    for (int i = 0; i < m_groups.size(); ++i)
        if (isUsableGroup(i))
            groups << m_groups[i];
    return [store = m_store, groups] {
        std::vector<FoundLeftovers> found{store.findLeftovers()};
        for (const QString &group : groups) {
            if (QThread::currentThread()->isInterruptionRequested())
                break;
            found.push_back(store.findLeftovers(group));
        }
        return found;
    };
}

Leftovers Notebook::cleanUpLeftovers() const
{
    Leftovers done;
    for (const FoundLeftovers &found : leftoverSearch()())
        qb::cleanUpLeftovers(found, done);
    return done;
}

// --- search ----------------------------------------------------------------------

void Notebook::search(QStringView text)
{
    if (text.isEmpty()) {
        showWholeGroup();
        return;
    }
    m_searchText = text.toString();
    // Into the memory of the previous hits: no fresh pages per keystroke.
    m_shown.whole = false;
    m_titleSearch.run(m_notes, text, m_shown.hits);
    if (!m_shown.hits.empty())
        m_searchActive = true;
}

void Notebook::showWholeGroup()
{
    m_titleSearch.forget();
    m_searchText.clear();
    m_shown.whole = true;
    m_shown.hits.clear(); // its memory stays for the next search
    m_searchActive = false;
}

// --- groups ----------------------------------------------------------------------

CommandResult Notebook::addGroup(const QString &typedName)
{
    CommandResult result;
    const QString name = trimmedName(typedName);
    if (name.isEmpty())
        return result;
    if (const QString problem = groupNameProblem(name); !problem.isEmpty()) {
        result.notice = problem;
        return result;
    }
    try {
        catchUpGroups();
    } catch (const FsError &e) {
        result.error = e.text() + QStringLiteral("\nThe group \"%1\" was not added.").arg(name);
        return result;
    }
    for (const QString &g : m_groups) {
        if (sameGroupName(g, name)) {
            result.notice = QStringLiteral("Group with same name already exists.");
            return result;
        }
    }
    const QString folder = m_store.groupFolder(name);
    const bool hadFolder = folderExists(folder);
    createFolders(folder); // a failure shows when a note is saved into it
    QStringList groups = m_groups;
    groups.append(name);
    try {
        m_groupsStamp = m_store.writeGroupIndex(groups);
    } catch (const FsError &e) {
        if (!hadFolder)
            removeFolderRecursively(folder);
        result.error = e.text() + QStringLiteral("\nThe group \"%1\" was not added.").arg(name);
        reloadGroups(result.error);
        return result;
    }
    setGroups(groups);
    m_active = int(m_groups.size()) - 1;
    result.changed = true;
    reloadGroups(result.error);
    reloadNotes(result.error);
    return result;
}

std::vector<int> Notebook::groupsToRemove(const QString &typedName) const
{
    std::vector<int> positions;
    const QString wanted = trimmedName(lowerAscii(typedName));
    if (wanted.isEmpty() || wanted == u"default")
        return positions;
    for (int i = 0; i < m_groups.size(); ++i)
        if (lowerAscii(m_groups[i]) == wanted)
            positions.push_back(i);
    return positions;
}

CommandResult Notebook::removeGroup(int position)
{
    CommandResult result;
    if (position < 0 || position >= m_groups.size())
        return result;
    const QString name = m_groups[position];
    try {
        // Another program may have changed the group index: the group is
        // found again by its name, and gone is gone.
        if (catchUpGroups()) {
            position = int(m_groups.indexOf(name));
            if (position < 0) {
                reloadNotes(result.error);
                return result;
            }
        }
    } catch (const FsError &e) {
        result.error = e.text() + QStringLiteral("\nThe group \"%1\" was not removed.").arg(name);
        return result;
    }
    const QString folder = m_store.groupFolder(name);
    // Any folder of the store may go, also one whose name a new group could
    // not take; nothing outside it, and nothing through a link.
    if (!groupFolderProblem(name).isEmpty() || !m_store.isInsideStore(folder)
        || QFileInfo(nativePath(folder)).isSymLink()) {
        result.error = QStringLiteral("The group \"%1\" does not name a folder inside the store; nothing was deleted.")
                           .arg(name);
        return result;
    }
    // A group that names the folder of a group above it where case is
    // ignored has no folder of its own: its line goes, the folder stays.
    const qsizetype sharing = sameFoldersAbove(m_groups)[size_t(position)];
    if (sharing < 0 && !folderExists(folder)) {
        result.error = QStringLiteral("The folder \"%1\" does not exist.").arg(shownPath(folder));
        return result;
    }
    QStringList groups = m_groups;
    groups.removeAt(position);
    int active = m_active;
    if (active == groups.size())
        --active;
    // The group index first: once it no longer lists the group, a folder
    // that cannot be removed whole is only a leftover.
    try {
        m_groupsStamp = m_store.writeGroupIndex(groups);
    } catch (const FsError &e) {
        result.error = e.text() + QStringLiteral("\nThe group \"%1\" was not removed.").arg(name);
        reloadGroups(result.error);
        return result;
    }
    QString reason;
    if (sharing < 0)
        removeFolderRecursively(folder, &reason); // what cannot be removed stays, silently
    else
        result.error = QStringLiteral("The group \"%1\" was removed from the group index; its folder \"%2\" was "
                                      "kept: it is also the folder of the group \"%3\" where case is ignored.")
                           .arg(name, shownPath(folder), m_groups[sharing]);
    setGroups(groups);
    m_active = active;
    result.changed = true;
    reloadGroups(result.error);
    reloadNotes(result.error);
    return result;
}

// --- notes -----------------------------------------------------------------------

CommandResult Notebook::deleteNotes(std::vector<qsizetype> positions)
{
    CommandResult result;
    positions = topDown(std::move(positions), m_notes.size());
    if (positions.empty())
        return result;
    QString group;
    try {
        group = activeGroupName();
        catchUpNotes(positions);
    } catch (const FsError &e) {
        result.error = e.text() + QStringLiteral("\nNo note was deleted.");
        return result;
    }

    // Each file is set aside first; a note whose file cannot be (a missing
    // file, no right to remove it) stays listed. The rename is the only look
    // at the file: one system call per note. Paths are made again where they
    // are needed, not kept: a delete of many notes takes no memory per note
    // beyond its position.
    QStringList unusable;
    std::vector<qsizetype> removed;
    removed.reserve(positions.size());
    for (const qsizetype p : positions) {
        const QString id = m_notes.id(p);
        if (!keepIfUnusable(id, unusable, result))
            continue;
        const QString path = m_store.notePath(group, id);
        if (!renameFile(path, setAsidePath(path))) {
            result.keptIds << id;
            continue;
        }
        removed.push_back(p);
    }
    // Each note file set aside.
    auto forEachSetAside = [&](auto &&f) {
        for (auto p = removed.rbegin(); p != removed.rend(); ++p)
            f(m_store.notePath(group, m_notes.id(*p)));
    };
    if (!unusable.isEmpty())
        result.error = unusableIds(group, unusable);
    if (removed.empty())
        return result;

    std::reverse(removed.begin(), removed.end());
    NoteIndex remaining = m_notes;
    remaining.removePositions(removed);
    try {
        m_notesStamp = m_store.writeNoteIndex(group, remaining);
    } catch (const FsError &e) {
        QStringList stranded;
        forEachSetAside([&](const QString &path) {
            if (!renameFile(setAsidePath(path), path))
                stranded << shownPath(setAsidePath(path));
        });
        QString text = e.text() + QStringLiteral("\nNo note was deleted.");
        if (!stranded.isEmpty())
            text += QStringLiteral(" These note files could not be put back and are kept as: ") + stranded.join(u", ");
        addLine(text, result.error);
        result.error = text;
        for (auto p = removed.rbegin(); p != removed.rend(); ++p)
            result.keptIds << m_notes.id(*p);
        reloadNotes(result.error);
        return result;
    }
    forEachSetAside([](const QString &path) {
        // A file that stays is no longer listed: harmless; the next start
        // removes it. A folder that stood at the note's name goes back.
        const QString aside = setAsidePath(path);
        if (!removeFile(aside) && folderExists(aside))
            renameFile(aside, path);
    });
    m_notes = std::move(remaining);
    result.changed = true;
    if (!m_shown.whole)
        m_shown.hits = remainingHits(m_shown.hits, removed);
    catchUpAfterWrite(result.error);
    return result;
}

CommandResult Notebook::moveNotes(std::vector<qsizetype> positions, int targetGroup)
{
    CommandResult result;
    positions = topDown(std::move(positions), m_notes.size());
    if (positions.empty() || targetGroup < 0 || targetGroup >= m_groups.size() || targetGroup == m_active)
        return result;
    if (!isUsableGroup(targetGroup)) {
        result.error = QStringLiteral("The group \"%1\" cannot be used: %2\nNo note was moved.")
                           .arg(m_groups[targetGroup], m_groupProblems[targetGroup]);
        return result;
    }
    // The paths of a move are made where they are needed, not kept: a move
    // of many notes takes little memory per note.
    struct Move {
        qsizetype position;
        QString id, newId;
    };
    QString source, target;
    NoteIndex targetNotes;
    std::vector<Move> plan;
    QStringList unusable;
    // Everything that can refuse the move does so before the first file moves.
    try {
        source = activeGroupName();
        target = m_groups[targetGroup];
        catchUpNotes(positions);
        if (m_groups[targetGroup] == source)
            return result;
        targetNotes = m_store.readNoteIndex(target);
        NoteIdSequence ids(targetNotes);
        plan.reserve(positions.size());
        for (const qsizetype p : positions) {
            QString id = m_notes.id(p);
            if (!keepIfUnusable(id, unusable, result))
                continue;
            plan.push_back({p, std::move(id), ids.next()});
        }
    } catch (const FsError &e) {
        result.error = e.text() + QStringLiteral("\nNo note was moved.");
        result.keptIds.clear();
        for (const qsizetype p : positions)
            result.keptIds << m_notes.id(p);
        return result;
    }
    if (!unusable.isEmpty())
        result.error = unusableIds(source, unusable);

    auto from = [&](const Move &m) { return m_store.notePath(source, m.id); };
    auto to = [&](const Move &m) { return m_store.notePath(target, m.newId); };
    std::vector<Move> moved;
    moved.reserve(plan.size());
    for (Move &m : plan) {
        if (moveNoteFile(from(m), to(m), false))
            moved.push_back(std::move(m));
        else
            result.keptIds << m.id;
    }
    if (moved.empty())
        return result;

    // Takes the moved files back to the source; what cannot go back stays
    // in the target and is listed there.
    auto moveBack = [&](std::vector<Move> &stuck) {
        for (const Move &m : moved)
            if (!moveNoteFile(to(m), from(m), true))
                stuck.push_back(m);
    };
    auto keepAll = [&] {
        for (const Move &m : moved)
            result.keptIds << m.id;
    };

    NoteIndex targetAfter = targetNotes;
    for (const Move &m : moved)
        targetAfter.appendWithTitleOf(m.newId, m_notes, m.position);
    // The target first: should the second write fail, the moved notes are
    // still listed somewhere.
    try {
        m_store.writeNoteIndex(target, targetAfter);
    } catch (const FsError &e) {
        std::vector<Move> stuck;
        moveBack(stuck);
        QString text = e.text() + QStringLiteral("\nNo note was moved.");
        if (!stuck.empty())
            text += QStringLiteral(" %1 note file(s) could not be taken back and stay unlisted in the group \"%2\".")
                        .arg(stuck.size())
                        .arg(target);
        addLine(text, result.error);
        result.error = text;
        keepAll();
        reloadNotes(result.error);
        return result;
    }

    std::vector<qsizetype> removed;
    removed.reserve(moved.size());
    for (const Move &m : moved)
        removed.push_back(m.position);
    std::sort(removed.begin(), removed.end());
    NoteIndex sourceAfter = m_notes;
    sourceAfter.removePositions(removed);
    try {
        m_notesStamp = m_store.writeNoteIndex(source, sourceAfter);
    } catch (const FsError &e) {
        // The source still lists the notes: take them back out of the target.
        std::vector<Move> stuck;
        moveBack(stuck);
        NoteIndex targetRestored = targetNotes;
        for (const Move &m : stuck)
            targetRestored.appendWithTitleOf(m.newId, m_notes, m.position);
        QString text = e.text();
        try {
            m_store.writeNoteIndex(target, targetRestored);
            text += QStringLiteral("\nNo note was moved.");
            if (!stuck.empty())
                text += QStringLiteral(" %1 note(s) could not be taken back and are listed in both groups.")
                            .arg(stuck.size());
        } catch (const FsError &again) {
            text += u'\n' + again.text()
                + QStringLiteral("\nThe notes are listed in the group \"%1\" as well as in \"%2\".").arg(target, source);
        }
        addLine(text, result.error);
        result.error = text;
        keepAll();
        reloadNotes(result.error);
        return result;
    }
    m_notes = std::move(sourceAfter);
    result.changed = true;
    if (!m_shown.whole)
        m_shown.hits = remainingHits(m_shown.hits, removed);
    catchUpAfterWrite(result.error);
    return result;
}

SaveResult Notebook::saveNote(const NoteDraft &draft)
{
    SaveResult result;
    const QString title = titleOnOneLine(draft.title);
    try {
        const QString group = activeGroupName();
        // Another program may have changed the index since it was read: the
        // note is found by its id, and a new id is chosen from what it left.
        catchUpNotes();
        qsizetype p = -1;
        if (!draft.id.isEmpty()) {
            p = draft.position >= 0 && draft.position < m_notes.size() && m_notes.id(draft.position) == draft.id
                ? draft.position
                : m_notes.positionOfId(draft.id);
        }
        if (p >= 0 && draft.ifChanged != ChangedNote::Overwrite
            && changedSince(m_store.notePath(group, m_notes.id(p)), draft.file)) {
            if (draft.ifChanged == ChangedNote::Ask) {
                result.changedOnDisk = true;
                return result;
            }
            p = -1; // kept as the other program left it; this text becomes a new note
        }
        if (p >= 0) {
            // The body first: the index keeps the old title if it fails.
            const QString id = m_notes.id(p);
            result.file = m_store.writeNote(group, id, draft.body);
            const QString oldTitle = m_notes.title(p);
            m_notes.setTitle(p, title);
            try {
                m_notesStamp = m_store.writeNoteIndex(group, m_notes);
            } catch (const FsError &e) {
                m_notes.setTitle(p, oldTitle);
                throw FsError(e.text() + QStringLiteral("\nThe note's text was saved; its new title was not."));
            }
            result.id = id;
        } else {
            // The note file first: the index never lists a note without it.
            const QString id = nextFreeNoteId(m_notes);
            const FileStamp file = m_store.writeNote(group, id, draft.body);
            m_notes.append(id, title);
            try {
                m_notesStamp = m_store.writeNoteIndex(group, m_notes);
            } catch (...) {
                m_notes.removePositions({m_notes.size() - 1});
                removeFile(m_store.notePath(group, id)); // listed nowhere: not kept
                throw;
            }
            result.id = id;
            result.file = file;
            result.addedNew = true;
        }
    } catch (const FsError &e) {
        result.error = e.text();
        reloadNotes(result.error);
        return result;
    }
    // The list holds what was just written; a change by another program
    // since is read.
    catchUpAfterWrite(result.error);
    keepShown();
    return result;
}

} // namespace qb
