// SPDX-License-Identifier: GPL-3.0-or-later
#include "notebook.h"

#include "fileaccess.h"
#include "groupnames.h"
#include "noteids.h"
#include "storeformats.h"
#include "trash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <functional>
#include <utility>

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
    return QCoreApplication::translate("Notebook",
                                       "It names the same folder as line %1, \"%2\", where a file system ignores case "
                                       "(Windows, macOS, a FAT or exFAT drive); only that group is used.")
        .arg(line + 1)
        .arg(name);
}

QString unusableIds(const QString &group, const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << u'"' + id + u'"';
    const char *text = ids.size() == 1
        ? QT_TRANSLATE_NOOP("Notebook", "In the note index of the group \"%1\", %2 is not a note number; that entry "
                                        "was left as it is.")
        : QT_TRANSLATE_NOOP("Notebook", "In the note index of the group \"%1\", %2 are not note numbers; those "
                                        "entries were left as they are.");
    return QCoreApplication::translate("Notebook", text).arg(group, quoted.join(QStringLiteral(", ")));
}

// A command's change "these notes are gone" to an index as it is on disk:
// false when none of them is listed (nothing to write).
Store::NoteIndexChange withoutIds(const QSet<QString> &ids)
{
    return [ids](NoteIndex &notes) {
        std::vector<qsizetype> gone;
        for (qsizetype i = 0; i < notes.size(); ++i)
            if (ids.contains(notes.id(i)))
                gone.push_back(i);
        notes.removePositions(gone);
        return !gone.empty();
    };
}

// A note as a message names it: its title and its id.
QString noteNamed(const NoteIndex &notes, qsizetype position)
{
    return QStringLiteral("\"%1\" (note %2)").arg(notes.title(position), notes.id(position));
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

// How often a new note moves on when another program takes its id.
constexpr int MaxNewIdRounds = 16;

// Where `id` stands with `title` in `notes`, when another entry lists `id`
// too; else -1. With one entry, whose it is cannot be told.
qsizetype twiceListedEntry(const NoteIndex &notes, QStringView id, QStringView title)
{
    const QByteArray idUtf8 = id.toUtf8();
    const QByteArray titleUtf8 = title.toUtf8();
    qsizetype entry = -1;
    int listed = 0;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes.idUtf8(i) != idUtf8)
            continue;
        ++listed;
        if (entry < 0 && notes.titleUtf8(i) == titleUtf8)
            entry = i;
    }
    return listed >= 2 ? entry : -1;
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
        throw FsError(QCoreApplication::translate(
            "Notebook", "There is no active group: the group index lists no group that can be used."));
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
        // A line in another code page reads with U+FFFD in place of what
        // UTF-8 does not hold: its folder has another name, which this
        // name cannot reach, and a folder of this name would be a new,
        // empty one beside it. Only a folder of this very name is used.
        if (problem.isEmpty() && m_groups[i].contains(QChar::ReplacementCharacter)
            && !folderExists(m_store.groupFolder(m_groups[i])))
            problem = QCoreApplication::translate("Notebook",
                                                  "It holds a character that could not be read (U+FFFD): the line is "
                                                  "not UTF-8 text, and no folder has the name as it reads.");
        m_groupProblems << problem;
    }
}

QString Notebook::unusableGroupsMessage() const
{
    QStringList lines;
    for (int i = 0; i < m_groups.size(); ++i)
        if (!m_groupProblems[i].isEmpty())
            lines << QCoreApplication::translate("Notebook", "Line %1, \"%2\": %3")
                         .arg(i + 1)
                         .arg(m_groups[i], m_groupProblems[i]);
    if (lines.isEmpty())
        return {};
    return QCoreApplication::translate(
               "Notebook", "These lines of the group index \"%1\" cannot name a group folder; those groups are "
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
    lookAtWritten();
    const QString group = activeGroupName();
    FileStamp stamp;
    NoteIndex notes = readNotes(group, stamp);
    const bool asKnown = group == m_notesGroup && stamp == m_notesStamp;
    m_notes = std::move(notes);
    m_notesStamp = stamp;
    m_notesGroup = group;
    m_noteSearch.prepare(m_notes, m_searchOptions);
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

QByteArray Notebook::readNoteFile(qsizetype position, FileStamp *stamp) const
{
    return m_store.readNoteFile(activeGroupName(), m_notes.id(position), stamp);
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
    const bool merged = lookAtWritten();
    if (!notesChangedOnDisk())
        return merged;
    loadNotes();
    return true;
}

void Notebook::catchUpNotes(std::vector<qsizetype> &positions)
{
    if (!m_unconfirmed && !notesChangedOnDisk())
        return;
    QStringList wanted;
    for (const qsizetype p : positions)
        wanted << m_notes.id(p);
    const quint64 version = m_notes.version();
    lookAtWritten();
    if (notesChangedOnDisk())
        loadNotes();
    if (m_notes.version() != version)
        positions = positionsOfIds(wanted);
}

bool Notebook::lookAtWritten()
{
    if (!m_unconfirmed)
        return false;
    const Unconfirmed pending = std::move(*m_unconfirmed);
    m_unconfirmed.reset();
    NoteIndex theirs;
    if (!m_store.confirmNoteIndex(pending.group, theirs, m_notesStamp, pending.change))
        return false;
    m_notes = std::move(theirs);
    adoptWritten(m_notesStamp, true, {});
    return true;
}

void Notebook::lookLater(const QString &group, Store::NoteIndexChange change)
{
    m_unconfirmed = Unconfirmed{group, std::move(change)};
}

CommandResult Notebook::confirmWritten()
{
    CommandResult result;
    try {
        result.changed = lookAtWritten();
    } catch (const FsError &e) {
        result.error = e.text();
        result.changed = true;
        reloadNotes(result.error);
    }
    return result;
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
    m_noteSearch.run(m_notes, text, m_searchOptions, bodyIndex(), m_shown.hits);
    if (!m_shown.hits.empty())
        m_searchActive = true;
}

void Notebook::setSearchOptions(const SearchOptions &options)
{
    if (options == m_searchOptions)
        return;
    m_searchOptions = options;
    m_noteSearch.forget();
    m_noteSearch.prepare(m_notes, m_searchOptions);
    if (!m_searchText.isEmpty())
        search(QString(m_searchText));
}

void Notebook::setBodyIndex(BodyIndex index, std::optional<NoteSearch> prepared)
{
    m_bodies = std::move(index);
    if (!bodyIndex())
        m_bodies.reset();
    else if (prepared)
        m_noteSearch = std::move(*prepared); // its titles are folded again if the notes changed meanwhile
    else
        m_noteSearch.reserveHits(m_notes, m_searchOptions); // not at the first keystroke
}

BodyIndex *Notebook::bodyIndex()
{
    if (!m_bodies || !m_searchOptions.textToo || m_bodies->group() != m_notesGroup || m_notesGroup.isEmpty()
        || m_bodies->ignoresAccents() != m_searchOptions.ignoreAccents)
        return nullptr;
    return &*m_bodies;
}

void Notebook::bodySaved(const QString &group, const QString &id, QStringView body)
{
    if (m_bodies && m_bodies->group() == group)
        m_bodies->put(id, body, fileMark(m_store.notePath(group, id)));
}

void Notebook::showWholeGroup()
{
    m_noteSearch.forget();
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
        result.error =
            e.text() + QCoreApplication::translate("Notebook", "\nThe group \"%1\" was not added.").arg(name);
        return result;
    }
    for (const QString &g : m_groups) {
        if (sameGroupName(g, name)) {
            result.notice = QCoreApplication::translate("Notebook", "Group with same name already exists.");
            return result;
        }
    }
    const QString folder = m_store.groupFolder(name);
    const bool hadFolder = folderExists(folder);
    createFolders(folder); // a failure shows when a note is saved into it
    QStringList groups = m_groups;
    groups.append(name);
    try {
        m_store.replaceGroupIndex(groups, m_groupsStamp, [&](QStringList &list) {
            for (const QString &g : std::as_const(list))
                if (g == name)
                    return false;
            list.append(name);
            return true;
        });
    } catch (const FsError &e) {
        if (!hadFolder)
            removeFolderRecursively(folder);
        result.error =
            e.text() + QCoreApplication::translate("Notebook", "\nThe group \"%1\" was not added.").arg(name);
        reloadGroups(result.error);
        return result;
    }
    setGroups(groups);
    m_active = int(m_groups.lastIndexOf(name));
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
        // The look a command left at the group's index comes while its folder is there.
        lookAtWritten();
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
        result.error =
            e.text() + QCoreApplication::translate("Notebook", "\nThe group \"%1\" was not removed.").arg(name);
        return result;
    }
    const QString folder = m_store.groupFolder(name);
    // Any folder of the store may go, also one whose name a new group could
    // not take; nothing outside it, and nothing through a link.
    if (!groupFolderProblem(name).isEmpty() || !m_store.isInsideStore(folder) || isLink(folder)) {
        result.error = QCoreApplication::translate(
                           "Notebook", "The group \"%1\" does not name a folder inside the store; nothing was deleted.")
                           .arg(name);
        return result;
    }
    // A group that names the folder of a group above it where case is
    // ignored has no folder of its own: its line goes, the folder stays.
    const qsizetype sharing = sameFoldersAbove(m_groups)[size_t(position)];
    if (sharing < 0 && !folderExists(folder)) {
        result.error =
            QCoreApplication::translate("Notebook", "The folder \"%1\" does not exist.").arg(shownPath(folder));
        return result;
    }
    QStringList groups = m_groups;
    groups.removeAt(position);
    int active = m_active;
    if (active == groups.size())
        --active;
    // The folder is set aside first, then the group index no longer lists
    // the group, then the folder goes: should the program stop in between,
    // the next start puts the folder back while the index lists the group,
    // and removes it once it does not (cleanUpLeftovers). No folder of a
    // removed group stays to bring its notes back under a new group of the
    // same name. A folder that another group shares stays where it is.
    const QString aside = removedGroupPath(folder);
    QString reason;
    RenameOutcome outcome;
    if (sharing < 0 && !renameFile(folder, aside, &reason, &outcome, true)) {
        if (outcome.targetExists)
            reason = QStringLiteral("\"%1\" is in the way.").arg(shownPath(aside));
        result.error = QCoreApplication::translate(
                           "Notebook", "Cannot remove the folder \"%1\". %2\nThe group \"%3\" was not removed.")
                           .arg(shownPath(folder), reason, name);
        return result;
    }
    // The same line goes even when the same name stands twice: the how-many-th of its name it is.
    const qsizetype sameNameAbove = std::count(m_groups.cbegin(), m_groups.cbegin() + position, name);
    try {
        m_store.replaceGroupIndex(groups, m_groupsStamp, [&](QStringList &list) {
            for (qsizetype i = 0, seen = 0; i < list.size(); ++i) {
                if (list[i] == name && seen++ == sameNameAbove) {
                    list.removeAt(i);
                    return true;
                }
            }
            return false;
        });
    } catch (const FsError &e) {
        if (sharing < 0)
            renameFile(aside, folder, nullptr, nullptr, true);
        result.error =
            e.text() + QCoreApplication::translate("Notebook", "\nThe group \"%1\" was not removed.").arg(name);
        reloadGroups(result.error);
        return result;
    }
    if (sharing < 0) {
        removeFolderRecursively(aside, &reason); // what cannot be removed stays, silently
        syncFolder(m_store.root());
    } else {
        result.error = QCoreApplication::translate(
                           "Notebook", "The group \"%1\" was removed from the group index; its folder \"%2\" was "
                                       "kept: it is also the folder of the group \"%3\" where case is ignored.")
                           .arg(name, shownPath(folder), m_groups[sharing]);
    }
    setGroups(groups);
    m_active = std::min(active, int(m_groups.size()) - 1);
    result.changed = true;
    reloadGroups(result.error);
    reloadNotes(result.error);
    return result;
}

// --- notes -----------------------------------------------------------------------

CommandResult Notebook::deleteNotes(std::vector<qsizetype> positions, Finish finish)
{
    CommandResult result;
    positions = topDown(std::move(positions), m_notes.size());
    if (positions.empty())
        return result;
    QString group;
    try {
        group = activeGroupName();
        m_store.checkGroupFolder(group);
        catchUpNotes(positions);
    } catch (const FsError &e) {
        result.error = e.text() + QCoreApplication::translate("Notebook", "\nNo note was deleted.");
        return result;
    }

    // Each file is set aside first; a note whose file cannot be (no right to
    // remove it) stays listed and is named. A note whose file is missing
    // already goes from the index: there is nothing to lose. The rename is
    // the only look at the file: one system call per note. Paths are made
    // again where they are needed, not kept: a delete of many notes takes no
    // memory per note beyond its position.
    QStringList unusable, failures;
    std::vector<qsizetype> removed;     // ascending at the end
    std::vector<qsizetype> setAside;    // the removed ones whose file was set aside
    removed.reserve(positions.size());
    for (const qsizetype p : positions) {
        const QString id = m_notes.id(p);
        if (!keepIfUnusable(id, unusable, result))
            continue;
        const QString path = m_store.notePath(group, id);
        QString reason;
        RenameOutcome outcome;
        if (renameFile(path, setAsidePath(path), &reason, &outcome, true)) {
            setAside.push_back(p);
        } else if (!outcome.sourceMissing || isLink(path)) {
            result.keptIds << id;
            failures << noteNamed(m_notes, p) + QStringLiteral(": ") + reason;
            continue;
        }
        removed.push_back(p);
    }
    if (!unusable.isEmpty())
        result.error = unusableIds(group, unusable);
    if (!failures.isEmpty())
        addLine(result.error,
                QCoreApplication::translate("Notebook", "These notes were not deleted:\n") + failures.join(u'\n'));
    if (removed.empty())
        return result;

    // The notes set aside, first to last, while their positions still name them.
    std::vector<std::pair<QString, QString>> asideNotes; // id, title
    for (auto p = setAside.rbegin(); p != setAside.rend(); ++p)
        asideNotes.emplace_back(m_notes.id(*p), m_notes.title(*p));
    QStringList removedIds; // last to first
    for (const qsizetype p : removed)
        removedIds << m_notes.id(p);
    std::reverse(removed.begin(), removed.end());
    QSet<QString> ids(removedIds.cbegin(), removedIds.cend());
    FileStamp stamp = m_notesStamp;
    bool merged = false;
    try {
        // The list itself, the removed entries left out: on success it is the file's.
        merged = m_store.replaceNoteIndex(group, m_notes, stamp, withoutIds(ids), removed, Store::LookAfter::Later);
    } catch (const FsError &e) {
        QStringList stranded;
        for (const auto &[id, title] : asideNotes) {
            const QString path = m_store.notePath(group, id);
            if (!renameFile(setAsidePath(path), path, nullptr, nullptr, true))
                stranded << shownPath(setAsidePath(path));
        }
        QString text = e.text() + QCoreApplication::translate("Notebook", "\nNo note was deleted.");
        if (!stranded.isEmpty())
            text += QCoreApplication::translate("Notebook", " These note files could not be put back and are kept as: ")
                    + stranded.join(u", ");
        addLine(text, result.error);
        result.error = text;
        result.keptIds << removedIds;
        reloadNotes(result.error);
        return result;
    }
    for (auto &[id, title] : asideNotes)
        m_toTrash.push_back({group, std::move(id), std::move(title)});
    result.changed = true;
    adoptWritten(stamp, merged, removed);
    lookLater(group, withoutIds(ids));
    if (finish == Finish::Now)
        finishCommand(result);
    return result;
}

void Notebook::finishCommand(CommandResult &result)
{
    if (std::exchange(m_moveRecordDone, false)) {
        QString reason;
        if (removeFile(m_store.moveRecordPath(), &reason))
            syncFolder(m_store.root());
        else
            addLine(result.error, QCoreApplication::translate("Notebook", "Cannot remove \"%1\". %2")
                                      .arg(shownPath(m_store.moveRecordPath()), reason));
    }
    for (const Deleted &note : std::exchange(m_toTrash, {})) {
        // Into the desktop's trash, where a person can still get it back;
        // where the volume has none, removed. A file that stays is no longer
        // listed: harmless; the next start removes it. A folder that stood
        // at the note's name goes back.
        const QString path = m_store.notePath(note.group, note.id);
        const QString aside = setAsidePath(path);
        if (moveDeletedNoteToTrash(aside, note.id, note.title))
            continue;
        if (!removeFile(aside) && folderExists(aside))
            renameFile(aside, path);
    }
}

void Notebook::adoptWritten(const FileStamp &stamp, bool merged, const std::vector<qsizetype> &removedAscending)
{
    m_notesStamp = stamp;
    m_noteSearch.prepare(m_notes, m_searchOptions);
    if (merged) {
        // Another program's change is in it as well: the search runs again.
        if (!m_searchText.isEmpty())
            search(QString(m_searchText));
        else
            keepShown();
    } else if (!m_shown.whole) {
        m_shown.hits = remainingHits(m_shown.hits, removedAscending);
    }
}

// --- a move --------------------------------------------------------------------------

namespace {

// What a move's record says of each note, looked at on disk; the one rule
// by which a move is finished or undone, after a kill as after a failure:
// a note whose new id the target's index lists has moved (its file goes to
// the target if it is not there yet, and the source's index drops it);
// any other note has not (its file goes back to the source).
struct MoveRepair {
    std::vector<qsizetype> dropFromSource; // positions in the source's index
    QStringList failures;
};

MoveRepair repairNoteFiles(const Store &store, const Store::MoveRecord &record, const NoteIndex &source,
                           const NoteIndex &target)
{
    MoveRepair repair;
    QHash<QString, qsizetype> inSource;
    for (qsizetype i = source.size() - 1; i >= 0; --i)
        inSource.insert(source.id(i), i);
    QSet<QString> inTarget;
    for (qsizetype i = 0; i < target.size(); ++i)
        inTarget.insert(target.id(i));
    for (const auto &[oldId, newId] : record.ids) {
        const QString from = store.notePath(record.from, oldId), to = store.notePath(record.to, newId);
        const bool there = fileExists(to) || folderExists(to), here = fileExists(from) || folderExists(from);
        QString reason;
        if (inTarget.contains(newId)) {
            if (!there && here && moveNoteFile(from, to, &reason) != NoteMove::Moved)
                repair.failures << QCoreApplication::translate("Notebook", "Cannot move \"%1\" to \"%2\". %3")
                                       .arg(shownPath(from), shownPath(to), reason);
            if ((fileExists(to) || folderExists(to)) && !(fileExists(from) || folderExists(from))
                && inSource.contains(oldId))
                repair.dropFromSource.push_back(inSource.value(oldId));
        } else if (there && !here && moveNoteFile(to, from, &reason) != NoteMove::Moved) {
            repair.failures << QCoreApplication::translate("Notebook", "Cannot move \"%1\" back to \"%2\". %3")
                                   .arg(shownPath(to), shownPath(from), reason);
        }
    }
    std::sort(repair.dropFromSource.begin(), repair.dropFromSource.end());
    repair.dropFromSource.erase(std::unique(repair.dropFromSource.begin(), repair.dropFromSource.end()),
                                repair.dropFromSource.end());
    return repair;
}

} // namespace

QString Notebook::repairMove(const Store::MoveRecord &record, bool &changed)
{
    changed = false;
    FileStamp sourceStamp, targetStamp;
    NoteIndex source = m_store.readNoteIndex(record.from, &sourceStamp);
    const NoteIndex target = m_store.readNoteIndex(record.to, &targetStamp);
    const MoveRepair repair = repairNoteFiles(m_store, record, source, target);
    if (!repair.failures.isEmpty())
        return repair.failures.join(u'\n');
    if (!repair.dropFromSource.empty()) {
        QSet<QString> ids;
        for (const qsizetype p : repair.dropFromSource)
            ids.insert(source.id(p));
        source.removePositions(repair.dropFromSource);
        m_store.replaceNoteIndex(record.from, source, sourceStamp, withoutIds(ids));
        changed = true;
    }
    QString reason;
    if (!removeFile(m_store.moveRecordPath(), &reason))
        return QCoreApplication::translate("Notebook", "Cannot remove \"%1\". %2")
            .arg(shownPath(m_store.moveRecordPath()), reason);
    syncFolder(m_store.root());
    return {};
}

CommandResult Notebook::finishInterruptedMove()
{
    CommandResult result;
    try {
        const std::optional<Store::MoveRecord> record = m_store.readMoveRecord();
        if (!record)
            return result;
        if (!groupFolderProblem(record->from).isEmpty() || !groupFolderProblem(record->to).isEmpty()
            || record->from == record->to)
            throw FsError(QCoreApplication::translate(
                              "Notebook", "The record of an unfinished move, \"%1\", names no two groups of the store.")
                              .arg(shownPath(m_store.moveRecordPath())));
        result.error = repairMove(*record, result.changed);
    } catch (const FsError &e) {
        result.error = e.text();
    }
    if (result.changed && hasActiveGroup())
        reloadNotes(result.error);
    return result;
}

CommandResult Notebook::moveNotes(std::vector<qsizetype> positions, int targetGroup, Finish finish)
{
    CommandResult result;
    positions = topDown(std::move(positions), m_notes.size());
    if (positions.empty() || targetGroup < 0 || targetGroup >= m_groups.size() || targetGroup == m_active)
        return result;
    if (!isUsableGroup(targetGroup)) {
        result.error =
            QCoreApplication::translate("Notebook", "The group \"%1\" cannot be used: %2\nNo note was moved.")
                .arg(m_groups[targetGroup], m_groupProblems[targetGroup]);
        return result;
    }
    // The paths of a move are made where they are needed, not kept: a move
    // of many notes takes little memory per note.
    struct Move {
        qsizetype position;
        QString id, newId;
    };
    Store::MoveRecord record;
    NoteIndex targetNotes;
    FileStamp targetStamp;
    std::vector<Move> plan;
    QStringList unusable;
    // Everything that can refuse the move does so before the first file moves.
    try {
        record.from = activeGroupName();
        record.to = m_groups[targetGroup];
        catchUpNotes(positions);
        if (m_groups[targetGroup] == record.from)
            return result;
        m_store.checkGroupFolder(record.from);
        m_store.checkGroupFolder(record.to);
        if (m_store.readMoveRecord())
            throw FsError(
                QCoreApplication::translate("Notebook", "Another move, recorded in \"%1\", is not finished yet.")
                    .arg(shownPath(m_store.moveRecordPath())));
        targetNotes = m_store.readNoteIndex(record.to, &targetStamp);
        NoteIdSequence ids(targetNotes);
        plan.reserve(positions.size());
        for (const qsizetype p : positions) {
            QString id = m_notes.id(p);
            if (!keepIfUnusable(id, unusable, result))
                continue;
            QString newId = ids.next();
            while (m_store.noteFileTaken(record.to, newId))
                newId = ids.next();
            plan.push_back({p, std::move(id), std::move(newId)});
        }
        record.ids.reserve(plan.size());
        for (const Move &m : plan)
            record.ids.emplace_back(m.id, m.newId);
        if (!plan.empty())
            m_store.writeMoveRecord(record);
    } catch (const FsError &e) {
        result.error = e.text() + QCoreApplication::translate("Notebook", "\nNo note was moved.");
        result.keptIds.clear();
        for (const qsizetype p : positions)
            result.keptIds << m_notes.id(p);
        return result;
    }
    if (!unusable.isEmpty())
        result.error = unusableIds(record.from, unusable);

    std::vector<Move> moved;
    QStringList failures;
    moved.reserve(plan.size());
    for (Move &m : plan) {
        QString reason;
        switch (moveNoteFile(m_store.notePath(record.from, m.id), m_store.notePath(record.to, m.newId), &reason)) {
        case NoteMove::Moved:
            moved.push_back(std::move(m));
            continue;
        case NoteMove::SourceMissing:
            reason = QCoreApplication::translate("Notebook", "Its file is missing.");
            break;
        case NoteMove::TargetTaken:
            reason = QCoreApplication::translate("Notebook",
                                                 "Another program took its new number in the group \"%1\" meanwhile.")
                         .arg(record.to);
            break;
        case NoteMove::Failed:
            break;
        }
        result.keptIds << m.id;
        failures << noteNamed(m_notes, m.position) + QStringLiteral(": ") + reason;
    }
    if (!failures.isEmpty())
        addLine(result.error,
                QCoreApplication::translate("Notebook", "These notes were not moved:\n") + failures.join(u'\n'));

    // Undoes the move by its record (see repairMove); what cannot be undone
    // is said, and the record stays for the next start.
    const QString stranded =
        QCoreApplication::translate("Notebook",
                                    "\nThe move stays recorded in \"%1\"; the next start finishes or undoes it.")
            .arg(shownPath(m_store.moveRecordPath()));
    auto undo = [&](const QString &why) {
        QString text = why + QCoreApplication::translate("Notebook", "\nNo note was moved.");
        bool changed = false;
        try {
            const QString left = repairMove(record, changed);
            if (!left.isEmpty())
                text += u'\n' + left + stranded;
        } catch (const FsError &e) {
            text += u'\n' + e.text() + stranded;
        }
        addLine(text, result.error);
        result.error = text;
        for (const Move &m : moved)
            result.keptIds << m.id;
        reloadNotes(result.error);
    };
    // The target first: once it lists a note, the note has moved.
    QSet<QString> newIds;
    for (const Move &m : moved)
        newIds.insert(m.newId);
    NoteIndex targetAfter = targetNotes;
    for (const Move &m : moved)
        targetAfter.appendWithTitleOf(m.newId, m_notes, m.position);
    try {
        if (!moved.empty()) {
            m_store.replaceNoteIndex(record.to, targetAfter, targetStamp, [&](NoteIndex &notes) {
                QSet<QString> listed;
                for (qsizetype i = 0; i < notes.size(); ++i)
                    if (newIds.contains(notes.id(i)))
                        listed.insert(notes.id(i));
                for (const Move &m : moved)
                    if (!listed.contains(m.newId))
                        notes.appendWithTitleOf(m.newId, m_notes, m.position);
                return listed.size() < newIds.size();
            });
        }
    } catch (const FsError &e) {
        undo(e.text());
        return result;
    }

    std::vector<qsizetype> removed;
    removed.reserve(moved.size());
    QSet<QString> oldIds;
    for (const Move &m : moved) {
        removed.push_back(m.position);
        oldIds.insert(m.id);
    }
    std::sort(removed.begin(), removed.end());
    FileStamp sourceStamp = m_notesStamp;
    bool merged = false;
    try {
        // The list itself, the moved entries left out: on success it is the file's.
        if (!moved.empty())
            merged = m_store.replaceNoteIndex(record.from, m_notes, sourceStamp, withoutIds(oldIds), removed,
                                              Store::LookAfter::Later);
    } catch (const FsError &e) {
        // The notes go back: first out of the target's index, then their files.
        QString why = e.text();
        try {
            const Store::NoteIndexChange withoutNew = withoutIds(newIds);
            withoutNew(targetAfter);
            m_store.replaceNoteIndex(record.to, targetAfter, targetStamp, withoutNew);
        } catch (const FsError &again) {
            why += u'\n' + again.text()
                   + QCoreApplication::translate("Notebook",
                                                 "\nThe notes are listed in the group \"%1\" as well as in \"%2\".")
                         .arg(record.to, record.from);
        }
        undo(why);
        return result;
    }
    m_moveRecordDone = !plan.empty();
    if (!moved.empty()) {
        result.changed = true;
        adoptWritten(sourceStamp, merged, removed);
        lookLater(record.from, withoutIds(oldIds));
    }
    if (finish == Finish::Now)
        finishCommand(result);
    return result;
}

QString Notebook::setAsideUnderFreeId(const QString &group, const QString &id, const NoteIndex &listed) const
{
    NoteIdSequence others(listed);
    QString next = others.next();
    while (m_store.noteFileTaken(group, next))
        next = others.next();
    QString reason;
    const QString from = setAsidePath(m_store.notePath(group, id));
    if (!renameFile(from, setAsidePath(m_store.notePath(group, next)), &reason, nullptr, true))
        throw FsError(QCoreApplication::translate("Notebook", "Cannot rename \"%1\". %2").arg(shownPath(from), reason));
    return next;
}

Store::NoteIndexChange Notebook::newNoteListed(const QString &group, QString &id, const QString &givenUp,
                                               const QString &title)
{
    return [this, &group, &id, &givenUp, &title](NoteIndex &notes) {
        // This note's entry under the id it left, next to the other
        // program's; one alone stays, as it may be the other's.
        const qsizetype left = givenUp.isEmpty() ? -1 : twiceListedEntry(notes, givenUp, title);
        if (left >= 0)
            notes.removePositions({left});
        const qsizetype at = notes.positionOfId(id);
        if (at >= 0 && notes.title(at) == title)
            return left >= 0; // this note's entry, kept by the other program
        if (at >= 0) // another program listed a note of this id meanwhile
            id = setAsideUnderFreeId(group, id, notes);
        notes.append(id, title);
        return true;
    };
}

bool Notebook::listNewNote(const QString &group, QString &id, const QString &givenUp, const QString &title,
                           Store::LookAfter lookAfter)
{
    if (!givenUp.isEmpty()) {
        const qsizetype at = m_notes.positionOfId(givenUp); // this note's: the file's entries are checked below
        if (at >= 0 && m_notes.title(at) == title)
            m_notes.removePositions({at});
    }
    m_notes.append(id, title);
    // Looked at again after the rename (at once, or by finishSave()):
    // another program may have listed this id since, before the file takes it.
    return m_store.replaceNoteIndex(group, m_notes, m_notesStamp, newNoteListed(group, id, givenUp, title), {},
                                    lookAfter);
}

SaveResult Notebook::saveNote(const NoteDraft &draft, Finish finish)
{
    SaveResult result;
    const QString title = titleOnOneLine(draft.title);
    bool merged = false;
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
        FileStamp base = draft.file;
        if (p >= 0 && draft.ifChanged != ChangedNote::Overwrite
            && changedSince(m_store.notePath(group, m_notes.id(p)), base)) {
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
            bodySaved(group, id, draft.body);
            // On a failure the index is read again.
            m_notes.setTitle(p, title);
            const Store::NoteIndexChange retitled = [id, title](NoteIndex &notes) {
                const qsizetype at = notes.positionOfId(id);
                if (at < 0) {
                    notes.append(id, title); // removed meanwhile: this save keeps it
                    return true;
                }
                if (notes.title(at) == title)
                    return false;
                notes.setTitle(at, title);
                return true;
            };
            try {
                merged = m_store.replaceNoteIndex(group, m_notes, m_notesStamp, retitled, {}, Store::LookAfter::Later);
                lookLater(group, retitled);
            } catch (const FsError &e) {
                throw FsError(
                    e.text()
                    + QCoreApplication::translate("Notebook", "\nThe note's text was saved; its new title was not."));
            }
            result.id = id;
        } else {
            // The note file first, under an id no file has: the index never
            // lists a note without it, and nothing is replaced.
            NoteIdSequence ids(m_notes);
            QString id = m_store.createNote(group, ids, draft.body, &result.file);
            try {
                merged = listNewNote(group, id, QString(), title, Store::LookAfter::Later);
            } catch (...) {
                removeFile(setAsidePath(m_store.notePath(group, id))); // listed under this id nowhere: not kept
                throw;
            }
            m_newNote = NewNote{group, id, title, draft.body};
            result.id = id;
            result.addedNew = true;
        }
    } catch (const FsError &e) {
        saveFailed(result, e);
        return result;
    }
    showSaved(merged);
    if (finish == Finish::Now)
        finishSave(result);
    return result;
}

bool Notebook::finishSave(SaveResult &result)
{
    if (!m_newNote)
        return false;
    const NewNote note = std::move(*m_newNote);
    m_newNote.reset();
    QString id = note.id, givenUp;
    bool merged = false;
    try {
        for (int round = 0;; ++round) {
            try {
                if (round > 0) {
                    merged = listNewNote(note.group, id, givenUp, note.title) || merged;
                } else {
                    // The look after the listing's rename.
                    NoteIndex theirs;
                    if (m_store.confirmNoteIndex(note.group, theirs, m_notesStamp,
                                                 newNoteListed(note.group, id, givenUp, note.title))) {
                        m_notes = std::move(theirs);
                        merged = true;
                    }
                }
            } catch (...) {
                removeFile(setAsidePath(m_store.notePath(note.group, id))); // listed under this id nowhere: not kept
                throw;
            }
            // Listed now: the file takes its name. A program that does
            // not know the set-aside name may have given a note of its
            // own this id since: this note then moves to a free one.
            QString reason;
            RenameOutcome outcome;
            const QString path = m_store.notePath(note.group, id);
            if (renameFile(setAsidePath(path), path, &reason, &outcome, true))
                break;
            if (!outcome.targetExists || round == MaxNewIdRounds)
                throw FsError(QCoreApplication::translate(
                                  "Notebook",
                                  "Cannot rename \"%1\" to \"%2\". %3\nThe note is listed; the next start "
                                  "puts its file in place.")
                                  .arg(shownPath(setAsidePath(path)), shownPath(path), reason));
            givenUp = id;
            id = setAsideUnderFreeId(note.group, id, m_notes);
        }
        bodySaved(note.group, id, note.body);
        result.id = id;
    } catch (const FsError &e) {
        saveFailed(result, e);
        return true;
    }
    if (!merged && id == note.id)
        return false;
    showSaved(merged);
    return true;
}

void Notebook::saveFailed(SaveResult &result, const FsError &e)
{
    result.id.clear();
    result.error = e.text();
    reloadNotes(result.error);
}

void Notebook::showSaved(bool merged)
{
    m_noteSearch.prepare(m_notes, m_searchOptions); // a title changed or came: folded now, not at the next key
    if (merged && !m_searchText.isEmpty())
        search(QString(m_searchText));
    else
        keepShown();
}

} // namespace qb
