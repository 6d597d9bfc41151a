// SPDX-License-Identifier: GPL-3.0-or-later
// The notebook's commands as transactions: after each one, whether it did
// everything, part of it or nothing, the groups and notes in memory are what
// the files say, no entry is listed without its note file, and the result
// tells what was and was not done. Failures come through the file-access seam.

#include "failingfiles.h"
#include "groupnames.h"
#include "notebook.h"
#include "noteids.h"
#include "storeformats.h"
#include "tempstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using qb::test::FailingFiles;
using Op = qb::FileOperation;

namespace {

// A store in a private folder: groups, their notes, and a notebook over it.
struct Fixture {
    test::TempStore dir;

    void groups(const QStringList &names) const
    {
        QByteArray bytes;
        for (const QString &n : names) {
            bytes += n.toUtf8() + "\r\n";
            QDir().mkpath(dir.path(QStringLiteral("Notes/") + n));
        }
        dir.write(QStringLiteral("Notes/Index.txt"), bytes);
    }
    // Index lines "id:title" as given, and a note file for each id that is a number.
    void lines(const QString &group, const QStringList &indexLines) const
    {
        QByteArray index;
        for (const QString &line : indexLines) {
            index += line.toUtf8() + "\r\n";
            const QString id = line.section(u':', 0, 0);
            if (!id.isEmpty() && line.contains(u':'))
                dir.write(notePath(group, id), "\xEF\xBB\xBF" "body of " + line.toUtf8());
        }
        dir.write(QStringLiteral("Notes/%1/Index.txt").arg(group), index);
    }
    // Titles A, B, C... with ids first, first + 1, ...
    void notes(const QString &group, int count, int firstId = 1) const
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("%1:%2").arg(firstId + i).arg(QChar(u'A' + i));
        lines(group, out);
    }
    static QString notePath(const QString &group, const QString &id)
    {
        return QStringLiteral("Notes/%1/%2").arg(group, id);
    }
    bool hasNote(const QString &group, const QString &id) const { return dir.exists(notePath(group, id)); }
    QByteArray index(const QString &group) const { return dir.read(QStringLiteral("Notes/%1/Index.txt").arg(group)); }
    QStringList files(const QString &group) const
    {
        return QDir(dir.path(QStringLiteral("Notes/") + group)).entryList(QDir::Files, QDir::Name);
    }

    Notebook open(int active = 0) const
    {
        Notebook notebook(test::TempStore::defaultDir());
        notebook.setActiveGroup(active);
        notebook.loadGroups();
        notebook.loadNotes();
        return notebook;
    }
};

QStringList entries(const NoteIndex &notes)
{
    QStringList out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << notes.id(i) + u':' + notes.title(i);
    return out;
}

// Empty when memory says what the files say and every listed note has its
// file; otherwise what differs.
QString differenceFromDisk(const Notebook &notebook)
{
    const Store &store = notebook.store();
    QStringList problems;
    const QStringList groups = store.readGroupIndex();
    if (groups != notebook.groups())
        problems << QStringLiteral("groups: memory [%1], disk [%2]").arg(notebook.groups().join(u','), groups.join(u','));
    const NoteIndex onDisk = store.readNoteIndex(notebook.activeGroupName());
    if (!(onDisk == notebook.notes()))
        problems << QStringLiteral("notes: memory [%1], disk [%2]")
                        .arg(entries(notebook.notes()).join(u','), entries(onDisk).join(u','));
    for (int g = 0; g < groups.size(); ++g) {
        if (!notebook.isUsableGroup(g))
            continue;
        const QString &group = groups[g];
        const NoteIndex notes = store.readNoteIndex(group);
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const QString id = notes.id(i);
            if (isNoteId(id) && !QFileInfo::exists(nativePath(store.notePath(group, id))))
                problems << QStringLiteral("%1 lists %2 without its file").arg(group, id);
        }
    }
    return problems.join(u"; ");
}

#define VERIFY_MATCHES_DISK(notebook)                                                                                  \
    do {                                                                                                               \
        const QString difference = differenceFromDisk(notebook);                                                       \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                        \
    } while (false)

// A draft of the note at this position as an editor opened it.
NoteDraft opened(const Notebook &notebook, qsizetype position, const QString &title, const QString &body)
{
    NoteDraft draft{notebook.notes().id(position), position, title, body};
    notebook.readNoteBody(position, &draft.file);
    return draft;
}

// A draft saved again after the save that gave this result.
NoteDraft savedAgain(const SaveResult &saved, const QString &title, const QString &body)
{
    NoteDraft draft{saved.id, -1, title, body};
    draft.file = saved.file;
    return draft;
}

// The positions of the given display numbers in the whole-group list.
std::vector<qsizetype> rows(std::initializer_list<int> displayNumbers)
{
    std::vector<qsizetype> out;
    for (const int n : displayNumbers)
        out.push_back(n - 1);
    return out;
}

} // namespace

class TestNotebook : public QObject {
    Q_OBJECT

private slots:
    void deleteNotes_data();
    void deleteNotes();
    void deleteAfterFailedDeleteRemovesTheChosenNotes();
    void deleteDuringSearchKeepsTheOtherHits();

    void moveNotes_data();
    void moveNotes();
    void commandFinishedLater_data();
    void commandFinishedLater();
    void moveRefusedBeforeAnyFileMoves_data();
    void moveRefusedBeforeAnyFileMoves();

    void unusableRowsAreSkipped_data();
    void unusableRowsAreSkipped();
    void noteFileMissingOrAFolder_data();
    void noteFileMissingOrAFolder();
    void idsWithLeadingZerosAreNoteIds();

    void saveNewNote_data();
    void saveNewNote();
    void saveExistingNote_data();
    void saveExistingNote();
    void saveNoteNoLongerListedAddsIt();
    void titleWithLineBreakStaysOneEntry();
    void untouchedLinesKeepTheirBytes_data();
    void untouchedLinesKeepTheirBytes();

    void anotherWriterIsKept_data();
    void anotherWriterIsKept();
    void newNoteIdTakenMeanwhile_data();
    void newNoteIdTakenMeanwhile();
    void unlistedFilesAreNeverReplaced_data();
    void unlistedFilesAreNeverReplaced();
    void groupCommandsKeepAnotherWriter_data();
    void groupCommandsKeepAnotherWriter();
    void noteChangedOnDisk_data();
    void noteChangedOnDisk();
    void changesOnDiskAreSeen();
    void notesReadAheadAreWhatLoadNotesReads_data();
    void notesReadAheadAreWhatLoadNotesReads();

    void hostileGroupNamesNeverLeaveTheStore();
    void groupNameOfAnotherCodePage();
    void emptyGroupNameIsNotUsed();
    void removeGroupWithLegalFolder_data();
    void removeGroupWithLegalFolder();

    void addGroup_data();
    void addGroup();
    void namesOfOneFolder_data();
    void namesOfOneFolder();
    void removeGroupThatSharesAFolder();
    void removeGroup_data();
    void removeGroup();
    void removeGroupActiveAfter_data();
    void removeGroupActiveAfter();
};

// --- delete ----------------------------------------------------------------------

void TestNotebook::deleteNotes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("index");    // lines of the note index afterwards
    QTest::addColumn<QStringList>("files");    // the group folder's files afterwards
    QTest::addColumn<QStringList>("keptIds");
    QTest::addColumn<QString>("error");        // the start of the error, or empty

    const int none = -1;
    // Five notes; rows 5, 3 and 2 (ids 5, 3, 2) are deleted.
    QTest::newRow("all deleted") << none << QString() << QStringList{"1:A", "4:D"}
                                 << QStringList{"1", "4", "Index.txt"} << QStringList{} << QString();
    QTest::newRow("index write fails: nothing deleted")
        << int(Op::Write) << "Notes/Default/Index.txt" << QStringList{"1:A", "2:B", "3:C", "4:D", "5:E"}
        << QStringList{"1", "2", "3", "4", "5", "Index.txt"} << QStringList{"5", "3", "2"}
        << "Cannot create file";
    QTest::newRow("one file cannot be set aside: its note stays, named")
        << int(Op::Rename) << "Notes/Default/3" << QStringList{"1:A", "3:C", "4:D"}
        << QStringList{"1", "3", "4", "Index.txt"} << QStringList{"3"}
        << "These notes were not deleted:\n\"C\" (note 3): Simulated failure";
    QTest::newRow("a file left over after the index is written is harmless")
        << int(Op::Remove) << "Notes/Default/5.deleted" << QStringList{"1:A", "4:D"}
        << QStringList{"1", "4", "5.deleted", "Index.txt"} << QStringList{} << QString();
}

void TestNotebook::deleteNotes()
{
    QFETCH(int, operation);
    QFETCH(QString, failing);
    QFETCH(QStringList, index);
    QFETCH(QStringList, files);
    QFETCH(QStringList, keptIds);
    QFETCH(QString, error);

    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 5);
    Notebook notebook = f.open();
    FailingFiles faults;
    if (operation >= 0)
        faults.fail(Op(operation), failing);

    const CommandResult result = notebook.deleteNotes(rows({5, 3, 2}));

    QCOMPARE(entries(notebook.notes()), index);
    QCOMPARE(f.files("Default"), files);
    QCOMPARE(result.keptIds, keptIds);
    if (error.isEmpty())
        QCOMPARE(result.error, QString());
    else
        QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    if (operation == int(Op::Write))
        QVERIFY2(result.error.contains(QStringLiteral("No note was deleted.")), qPrintable(result.error));
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
}

// A delete whose index write failed leaves the list as the files say, so
// that the next delete of the same rows removes exactly those notes.
void TestNotebook::deleteAfterFailedDeleteRemovesTheChosenNotes()
{
    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 5);
    Notebook notebook = f.open();
    {
        FailingFiles faults;
        faults.fail(Op::Write, "Notes/Default/Index.txt");
        QVERIFY(!notebook.deleteNotes(rows({4})).error.isEmpty());
    }
    QCOMPARE(notebook.notes().size(), 5);
    // The row at the bottom is note 1, the one above it note 2: as before.
    const CommandResult result = notebook.deleteNotes(rows({4, 1}));
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(entries(notebook.notes()), (QStringList{"2:B", "3:C", "5:E"}));
    QCOMPARE(f.files("Default"), (QStringList{"2", "3", "5", "Index.txt"}));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::deleteDuringSearchKeepsTheOtherHits()
{
    Fixture f;
    f.groups({"Default"});
    f.lines("Default", {"1:apple", "2:banana", "3:apricot", "4:cherry", "5:grape"});
    Notebook notebook = f.open();
    notebook.search(u"ap"); // apple, apricot, grape
    QCOMPARE(notebook.shownCount(), 3);
    // The middle hit (apricot, display number 2).
    const CommandResult result = notebook.deleteNotes({notebook.positionOf(2)});
    QVERIFY(result.succeeded());
    QVERIFY(notebook.searchActive());
    QCOMPARE(notebook.shownCount(), 2);
    QCOMPARE(notebook.notes().title(notebook.positionOf(1)), u"apple");
    QCOMPARE(notebook.notes().title(notebook.positionOf(2)), u"grape");
    VERIFY_MATCHES_DISK(notebook);
}

// --- move ------------------------------------------------------------------------

void TestNotebook::moveNotes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("keptIds");
    QTest::addColumn<QString>("error"); // a part of the error, or empty for none
    QTest::addColumn<bool>("across"); // every note file moves to another file system

    const int none = -1;
    const QStringList allSource{"1:A", "2:B", "3:C", "4:D", "5:E"};
    const QStringList allTarget{"6:X", "7:Y"};
    // Rows 5 and 3 move into Work, whose last id is 7: E becomes 8, C becomes 9.
    QTest::newRow("both moved") << none << QString() << QStringList{"1:A", "2:B", "4:D"}
                                << QStringList{"6:X", "7:Y", "8:E", "9:C"} << QStringList{} << QString() << false;
    QTest::newRow("target index write fails") << int(Op::Write) << "Notes/Work/Index.txt" << allSource << allTarget
                                              << QStringList{"5", "3"} << "No note was moved." << false;
    QTest::newRow("source index write fails") << int(Op::Write) << "Notes/Default/Index.txt" << allSource
                                              << allTarget << QStringList{"5", "3"} << "No note was moved." << false;
    QTest::newRow("one note cannot move") << int(Op::Rename) << "Notes/Default/3" << QStringList{"1:A", "2:B", "3:C", "4:D"}
                                          << QStringList{"6:X", "7:Y", "8:E"} << QStringList{"3"}
                                          << "These notes were not moved:\n\"C\" (note 3): Simulated failure" << false;
    // Copied, then removed where they were; copied back after a failure.
    QTest::newRow("both moved across file systems") << none << QString() << QStringList{"1:A", "2:B", "4:D"}
                                                    << QStringList{"6:X", "7:Y", "8:E", "9:C"} << QStringList{} << QString()
                                                    << true;
    QTest::newRow("across file systems, target index write fails")
        << int(Op::Write) << "Notes/Work/Index.txt" << allSource << allTarget << QStringList{"5", "3"} << "No note was moved." << true;
    QTest::newRow("across file systems, one note cannot be copied")
        << int(Op::Write) << "Notes/Work/9" << QStringList{"1:A", "2:B", "3:C", "4:D"}
        << QStringList{"6:X", "7:Y", "8:E"} << QStringList{"3"} << "\"C\" (note 3): Cannot create file" << true;
}

void TestNotebook::moveNotes()
{
    QFETCH(int, operation);
    QFETCH(QString, failing);
    QFETCH(QStringList, source);
    QFETCH(QStringList, target);
    QFETCH(QStringList, keptIds);
    QFETCH(QString, error);
    QFETCH(bool, across);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 5);
    f.lines("Work", {"6:X", "7:Y"});
    const QByteArray noteC = f.dir.read(Fixture::notePath("Default", "3"));
    Notebook notebook = f.open();
    FailingFiles faults;
    if (operation >= 0)
        faults.fail(Op(operation), failing);
    if (across)
        faults.fail(Op::RenameAcrossFileSystems, QString());

    const CommandResult result = notebook.moveNotes(rows({5, 3}), 1);

    QCOMPARE(entries(notebook.notes()), source);
    QCOMPARE(entries(notebook.store().readNoteIndex("Work")), target);
    QCOMPARE(result.keptIds, keptIds);
    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    // The record of the move is gone: the move is finished or undone.
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Moving.txt")));
    // Each note's text is in exactly one of the two folders.
    const bool cMoved = target.contains("9:C");
    QCOMPARE(f.dir.read(Fixture::notePath(cMoved ? "Work" : "Default", cMoved ? "9" : "3")), noteC);
    QCOMPARE(f.hasNote("Default", "3"), !cMoved);
    QCOMPARE(f.hasNote("Work", "9"), cMoved);
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
    notebook.setActiveGroup(1);
    notebook.loadNotes();
    VERIFY_MATCHES_DISK(notebook);
}

// A delete or a move whose last steps wait for the window's repaint: its
// index is final at once, what is left over (files set aside, the move's
// record) goes when the command is finished.
void TestNotebook::commandFinishedLater_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("failing"); // a removal that fails, or empty
    QTest::addColumn<QStringList>("leftOver");
    QTest::addColumn<QString>("error");
    QTest::newRow("delete") << "delete" << QString()
                            << QStringList{"Default/2.deleted", "Default/3.deleted", "Default/5.deleted"} << QString();
    QTest::newRow("move") << "move" << QString() << QStringList{"Moving.txt"} << QString();
    // The next start finishes the move by its record.
    QTest::newRow("move whose record cannot be removed")
        << "move" << "Notes/Moving.txt" << QStringList{"Moving.txt"} << "Cannot remove";
}

void TestNotebook::commandFinishedLater()
{
    QFETCH(QString, command);
    QFETCH(QString, failing);
    QFETCH(QStringList, leftOver);
    QFETCH(QString, error);
    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 5);
    f.lines("Work", {"6:X"});
    Notebook notebook = f.open();
    FailingFiles faults;
    if (!failing.isEmpty())
        faults.fail(Op::Remove, failing);

    CommandResult result = command == u"delete"
                               ? notebook.deleteNotes(rows({5, 3, 2}), Notebook::Finish::Later)
                               : notebook.moveNotes(rows({5, 3}), 1, Notebook::Finish::Later);
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    const QStringList index = command == u"delete" ? QStringList{"1:A", "4:D"} : QStringList{"1:A", "2:B", "4:D"};
    QCOMPARE(entries(notebook.store().readNoteIndex("Default")), index);
    VERIFY_MATCHES_DISK(notebook);
    for (const QString &path : leftOver)
        QVERIFY2(f.dir.exists(QStringLiteral("Notes/") + path), qPrintable(path));

    notebook.finishCommand(result);
    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    for (const QString &path : leftOver)
        QCOMPARE(f.dir.exists(QStringLiteral("Notes/") + path), !failing.isEmpty());
    QCOMPARE(entries(notebook.notes()), index);
    const QStringList files =
        command == u"delete" ? QStringList{"1", "4", "Index.txt"} : QStringList{"1", "2", "4", "Index.txt"};
    QCOMPARE(f.files("Default"), files);
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::moveRefusedBeforeAnyFileMoves_data()
{
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QString>("error");

    // Two notes would need ...999 and one more: the second does not exist.
    QTest::newRow("id limit") << QStringList{"999999999999999998:X"} << "The group has no note number left";
    QTest::newRow("last id no number") << QStringList{"1:X", "x7:Y"} << "'x7' is not a valid integer value";
}

// Everything that can refuse a move does so before the first file moves.
void TestNotebook::moveRefusedBeforeAnyFileMoves()
{
    QFETCH(QStringList, target);
    QFETCH(QString, error);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 3);
    f.lines("Work", target);
    const QByteArray targetIndex = f.index("Work");
    Notebook notebook = f.open();

    const CommandResult result = notebook.moveNotes(rows({3, 2}), 1);

    QVERIFY2(result.error.startsWith(error) && result.error.contains(QStringLiteral("No note was moved.")),
             qPrintable(result.error));
    QCOMPARE(result.keptIds, (QStringList{"3", "2"}));
    QCOMPARE(f.files("Default"), (QStringList{"1", "2", "3", "Index.txt"}));
    QCOMPARE(f.index("Work"), targetIndex);
    QCOMPARE(notebook.notes().size(), 3);
    VERIFY_MATCHES_DISK(notebook);
}

// --- rows that cannot name a file -------------------------------------------------

void TestNotebook::unusableRowsAreSkipped_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("delete") << false;
    QTest::newRow("move") << true;
}

// A line without ":" (an entry with an empty id) and an id that is no number
// are skipped and named; the other selected notes go ahead.
void TestNotebook::unusableRowsAreSkipped()
{
    QFETCH(bool, move);
    Fixture f;
    f.groups({"Default", "Work"});
    f.lines("Default", {"1:A", "no separator", "x2:B", "3:C"});
    Notebook notebook = f.open();

    const std::vector<qsizetype> all{0, 1, 2, 3};
    const CommandResult result = move ? notebook.moveNotes(all, 1) : notebook.deleteNotes(all);

    QCOMPARE(entries(notebook.notes()), (QStringList{":no separator", "x2:B"}));
    QCOMPARE(result.keptIds, (QStringList{"x2", ""}));
    QVERIFY2(result.error.contains(QStringLiteral("\"x2\", \"\"")), qPrintable(result.error));
    QCOMPARE(f.files("Default"), (QStringList{"Index.txt", "x2"}));
    QCOMPARE(f.files("Work"), move ? (QStringList{"1", "2", "Index.txt"}) : QStringList{});
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::noteFileMissingOrAFolder_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("folder"); // a folder stands at note 3's name; else nothing does
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("sourceEntries");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("targetEntries");
    QTest::addColumn<QStringList>("keptIds");

    // Rows 5 and 3 (ids 5 and 3) are deleted, or moved into Work after its id 7.
    const QStringList work{"6:X", "7:Y"};
    const QStringList workFiles{"6", "7", "Index.txt"};
    // An entry whose file is missing already can be deleted: nothing is lost.
    QTest::newRow("delete, file missing")
        << false << false << QStringList{"1:A", "2:B", "4:D"} << QStringList{"1", "2", "4", "Index.txt"}
        << work << workFiles << QStringList{};
    QTest::newRow("delete, a folder") << false << true << QStringList{"1:A", "2:B", "4:D"}
                                      << QStringList{"1", "2", "3/", "3/kept", "4", "Index.txt"} << work << workFiles
                                      << QStringList{};
    QTest::newRow("move, file missing")
        << true << false << QStringList{"1:A", "2:B", "3:C", "4:D"} << QStringList{"1", "2", "4", "Index.txt"}
        << QStringList{"6:X", "7:Y", "8:E"} << QStringList{"6", "7", "8", "Index.txt"} << QStringList{"3"};
    QTest::newRow("move, a folder") << true << true << QStringList{"1:A", "2:B", "4:D"}
                                    << QStringList{"1", "2", "4", "Index.txt"}
                                    << QStringList{"6:X", "7:Y", "8:E", "9:C"}
                                    << QStringList{"6", "7", "8", "9/", "9/kept", "Index.txt"} << QStringList{};
}

// The rename of a note's file is the only look at it: a note whose file is
// missing is deleted from the index, or stays listed when moved and is named;
// a folder at its name is no note file and is never removed: a delete leaves
// it where it stood, a move takes it along.
void TestNotebook::noteFileMissingOrAFolder()
{
    QFETCH(bool, move);
    QFETCH(bool, folder);
    QFETCH(QStringList, source);
    QFETCH(QStringList, sourceEntries);
    QFETCH(QStringList, target);
    QFETCH(QStringList, targetEntries);
    QFETCH(QStringList, keptIds);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 5);
    f.lines("Work", {"6:X", "7:Y"});
    QVERIFY(QFile::remove(f.dir.path(Fixture::notePath("Default", "3"))));
    if (folder)
        f.dir.write(Fixture::notePath("Default", "3") + QStringLiteral("/kept"), "not a note");
    Notebook notebook = f.open();

    const CommandResult result = move ? notebook.moveNotes(rows({5, 3}), 1) : notebook.deleteNotes(rows({5, 3}));

    auto everything = [&](const QString &group) {
        QStringList out;
        QDirIterator it(f.dir.path(QStringLiteral("Notes/") + group), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir root(f.dir.path(QStringLiteral("Notes/") + group));
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            out << root.relativeFilePath(fi.filePath()) + (fi.isDir() ? QStringLiteral("/") : QString());
        }
        out.sort();
        return out;
    };
    if (move && !folder)
        QCOMPARE(result.error, QStringLiteral("These notes were not moved:\n\"C\" (note 3): Its file is missing."));
    else
        QCOMPARE(result.error, QString());
    QCOMPARE(result.keptIds, keptIds);
    QCOMPARE(entries(notebook.notes()), source);
    QCOMPARE(entries(notebook.store().readNoteIndex("Work")), target);
    QCOMPARE(everything("Default"), sourceEntries);
    QCOMPARE(everything("Work"), targetEntries);
}

// An id with leading zeros names its file like any other id.
void TestNotebook::idsWithLeadingZerosAreNoteIds()
{
    Fixture f;
    f.groups({"Default", "Work"});
    f.lines("Default", {"007:Bond", "008:Other", "9:Last"});
    Notebook notebook = f.open();
    QCOMPARE(notebook.readNoteBody(0), QStringLiteral("body of 007:Bond"));

    CommandResult result = notebook.moveNotes({1}, 1);
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(entries(notebook.store().readNoteIndex("Work")), QStringList{"1:Other"});
    result = notebook.deleteNotes({0});
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(entries(notebook.notes()), QStringList{"9:Last"});
    QCOMPARE(f.files("Default"), (QStringList{"9", "Index.txt"}));
    VERIFY_MATCHES_DISK(notebook);
}

// --- save ------------------------------------------------------------------------

void TestNotebook::saveNewNote_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("stored");

    QTest::newRow("stored") << -1 << QString() << true;
    QTest::newRow("note file write fails") << int(Op::Write) << "Notes/Default/3" << false;
    QTest::newRow("index write fails") << int(Op::Write) << "Notes/Default/Index.txt" << false;
}

void TestNotebook::saveNewNote()
{
    QFETCH(int, operation);
    QFETCH(QString, failing);
    QFETCH(bool, stored);

    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 2);
    Notebook notebook = f.open();
    FailingFiles faults;
    if (operation >= 0)
        faults.fail(Op(operation), failing);

    const SaveResult result = notebook.saveNote({QString(), -1, QStringLiteral("New"), QStringLiteral("a\nb")});

    QCOMPARE(result.succeeded(), stored);
    QCOMPARE(result.id, stored ? QStringLiteral("3") : QString());
    QCOMPARE(result.addedNew, stored);
    QCOMPARE(f.hasNote("Default", "3"), stored);
    QCOMPARE(entries(notebook.notes()), stored ? (QStringList{"1:A", "2:B", "3:New"}) : (QStringList{"1:A", "2:B"}));
    if (stored)
        QCOMPARE(f.dir.read(Fixture::notePath("Default", "3")), QByteArray("\xEF\xBB\xBF" "a\r\nb"));
    else
        QVERIFY(result.error.startsWith(QStringLiteral("Cannot create file")));
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);

    // A later save of the same editor: updates a stored note, adds one that is not.
    const SaveResult again = notebook.saveNote(savedAgain(result, QStringLiteral("Again"), QStringLiteral("c")));
    QVERIFY(again.succeeded());
    QCOMPARE(again.id, QStringLiteral("3"));
    QCOMPARE(again.addedNew, !stored);
    QCOMPARE(entries(notebook.notes()), (QStringList{"1:A", "2:B", "3:Again"}));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::saveExistingNote_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");

    const QByteArray oldFile = "\xEF\xBB\xBF" "body of 2:B";
    const QByteArray newFile = "\xEF\xBB\xBF" "new text";
    QTest::newRow("stored") << -1 << QString() << newFile << "Renamed" << QString();
    QTest::newRow("note file write fails")
        << int(Op::Write) << "Notes/Default/2" << oldFile << "B" << "Cannot create file";
    QTest::newRow("index write fails: the text is saved, the title is not")
        << int(Op::Write) << "Notes/Default/Index.txt" << newFile << "B" << "its new title was not";
}

void TestNotebook::saveExistingNote()
{
    QFETCH(int, operation);
    QFETCH(QString, failing);
    QFETCH(QByteArray, file);
    QFETCH(QString, title);
    QFETCH(QString, error);

    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 3);
    Notebook notebook = f.open();
    const NoteDraft draft = opened(notebook, 1, QStringLiteral("Renamed"), QStringLiteral("new text"));
    FailingFiles faults;
    if (operation >= 0)
        faults.fail(Op(operation), failing);

    const SaveResult result = notebook.saveNote(draft);

    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(result.addedNew, false);
    QCOMPARE(f.dir.read(Fixture::notePath("Default", "2")), file);
    QCOMPARE(notebook.notes().title(1), title);
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
}

// A note whose entry was removed from the index since the editor opened it
// is stored as a new note: the text is not lost.
void TestNotebook::saveNoteNoLongerListedAddsIt()
{
    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 3);
    Notebook notebook = f.open();
    QVERIFY(notebook.deleteNotes({1}).succeeded());

    const SaveResult result = notebook.saveNote({"2", 1, QStringLiteral("Kept"), QStringLiteral("text")});
    QVERIFY(result.succeeded());
    QVERIFY(result.addedNew);
    QCOMPARE(entries(notebook.notes()), (QStringList{"1:A", "3:C", "4:Kept"}));
    VERIFY_MATCHES_DISK(notebook);
}

// A title pasted with a line break is stored on one line: one entry, and the
// note and the group keep working.
void TestNotebook::titleWithLineBreakStaysOneEntry()
{
    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 1);
    Notebook notebook = f.open();

    SaveResult result = notebook.saveNote({QString(), -1, QStringLiteral("line one\r\nline two\nthree"), QString()});
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(f.index("Default"), QByteArray("1:A\r\n2:line one line two three\r\n"));
    result = notebook.saveNote(savedAgain(result, QStringLiteral("again\rbroken"), QStringLiteral("x")));
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    result = notebook.saveNote({QString(), -1, QStringLiteral("next"), QString()});
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(f.index("Default"), QByteArray("1:A\r\n2:again broken\r\n3:next\r\n"));

    // The index writer refuses a title with a line break, as a last guard.
    NoteIndex bad = notebook.notes();
    bad.setTitle(0, u"two\nlines");
    QVERIFY_THROWS_EXCEPTION(FsError, notebook.store().writeNoteIndex("Default", bad));
    QCOMPARE(f.index("Default"), QByteArray("1:A\r\n2:again broken\r\n3:next\r\n"));
}

// A line of the note index that is not UTF-8 (a title another program
// wrote in Latin-1) is written back byte for byte by every command that
// does not change that entry; a moved note takes its title's bytes along.
void TestNotebook::untouchedLinesKeepTheirBytes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("defaultIndex"); // afterwards
    QTest::addColumn<QByteArray>("workIndex");

    const QByteArray work("5:Work\r\n");
    QTest::newRow("save another note") << "save 1" << QByteArray("1:One!\r\n2:Caf\xE9 cr\xE8me\r\n3:Three\r\n") << work;
    QTest::newRow("save the note, its title as shown")
        << "save 2 as shown" << QByteArray("1:One\r\n2:Caf\xE9 cr\xE8me\r\n3:Three\r\n") << work;
    QTest::newRow("save the note with a new title")
        << "save 2 retitled" << QByteArray("1:One\r\n2:Caf\xC3\xA9\r\n3:Three\r\n") << work;
    QTest::newRow("add a note") << "add" << QByteArray("1:One\r\n2:Caf\xE9 cr\xE8me\r\n3:Three\r\n4:New\r\n")
                                << work;
    QTest::newRow("delete another note") << "delete 3" << QByteArray("1:One\r\n2:Caf\xE9 cr\xE8me\r\n") << work;
    QTest::newRow("move another note")
        << "move 1" << QByteArray("2:Caf\xE9 cr\xE8me\r\n3:Three\r\n") << QByteArray("5:Work\r\n6:One\r\n");
    QTest::newRow("move the note: its bytes go along")
        << "move 2" << QByteArray("1:One\r\n3:Three\r\n") << QByteArray("5:Work\r\n6:Caf\xE9 cr\xE8me\r\n");
}

void TestNotebook::untouchedLinesKeepTheirBytes()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, defaultIndex);
    QFETCH(QByteArray, workIndex);

    Fixture f;
    f.groups({"Default", "Work"});
    f.lines("Default", {"1:One", "2:x", "3:Three"});
    f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:One\r\n2:Caf\xE9 cr\xE8me\r\n3:Three\r\n");
    f.lines("Work", {"5:Work"});
    Notebook notebook = f.open();
    const QString shown = QStringLiteral("Caf\uFFFD cr\uFFFDme");
    QCOMPARE(notebook.notes().title(1), shown);

    CommandResult result;
    SaveResult saved;
    if (command == u"save 1")
        saved = notebook.saveNote(opened(notebook, 0, QStringLiteral("One!"), QStringLiteral("new body")));
    else if (command == u"save 2 as shown")
        saved = notebook.saveNote(opened(notebook, 1, shown, QStringLiteral("new body")));
    else if (command == u"save 2 retitled")
        saved = notebook.saveNote(opened(notebook, 1, QStringLiteral("Caf\u00E9"), QStringLiteral("new body")));
    else if (command == u"add")
        saved = notebook.saveNote({QString(), -1, QStringLiteral("New"), QStringLiteral("new body")});
    else if (command == u"delete 3")
        result = notebook.deleteNotes({2});
    else if (command == u"move 1")
        result = notebook.moveNotes({0}, 1);
    else if (command == u"move 2")
        result = notebook.moveNotes({1}, 1);
    else
        QFAIL("unknown command");
    QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
    QVERIFY2(result.succeeded(), qPrintable(result.error + result.notice));

    QCOMPARE(f.index("Default"), defaultIndex);
    QCOMPARE(f.index("Work"), workIndex);
    VERIFY_MATCHES_DISK(notebook);
    // The list shows the line as it did, and the search finds it.
    const qsizetype at = notebook.notes().positionOfId(u"2");
    if (at >= 0 && command != u"save 2 retitled") {
        QCOMPARE(notebook.notes().title(at), shown);
        notebook.search(u"CR\uFFFDME");
        QCOMPARE(notebook.shownCount(), 1);
        QCOMPARE(notebook.positionOf(1), at);
    }
}

// --- another program writing the same store ---------------------------------------

void TestNotebook::anotherWriterIsKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("work");
    QTest::addColumn<bool>("lookByRead"); // the look after the rename taken by the next read, not the window

    // The store holds 1:A 2:B 3:C. After the notebook read it, another
    // program retitled 1, removed 2 and appended 9:Other: before the command
    // began, while its new index was being written (right before the rename
    // that replaces the old one), or after that rename, from what it had
    // read before (its index lacks the command's change). The command acts
    // on the note it was given (by the row it read), and both changes stay.
    // The look after the rename is taken by the window once it showed the
    // list, or else by whatever reads the index next.
    for (const char *name : {"before", "while writing", "after the rename", "after the rename, then a read"}) {
        const bool lookByRead = QByteArrayView(name).endsWith("a read");
        const char *const when = lookByRead ? "after the rename" : name;
        const bool before = qstrcmp(when, "before") == 0;
        auto row = [&](const char *command) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(command, name)));
        };
        row("save new") << "save new" << when
                        << (before ? QStringList{"1:Changed", "3:C", "9:Other", "10:Mine"}
                                   : QStringList{"1:Changed", "3:C", "9:Other", "4:Mine"})
                        << QStringList{} << lookByRead;
        row("save existing") << "save existing" << when << QStringList{"1:Changed", "3:Mine", "9:Other"} << QStringList{}
                             << lookByRead;
        row("delete") << "delete" << when << QStringList{"1:Changed", "9:Other"} << QStringList{} << lookByRead;
        row("delete a note the other removed") << "delete 2" << when << QStringList{"1:Changed", "3:C", "9:Other"}
                                               << QStringList{} << lookByRead;
        row("move") << "move" << when << QStringList{"1:Changed", "9:Other"} << QStringList{"5:W", "6:C"}
                    << lookByRead;
    }
}

void TestNotebook::anotherWriterIsKept()
{
    QFETCH(QString, command);
    QFETCH(QString, when);
    QFETCH(QStringList, source);
    QFETCH(QStringList, work);
    QFETCH(bool, lookByRead);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 3);
    f.lines("Work", {"5:W"});
    Notebook notebook = f.open();
    const NoteDraft existing = opened(notebook, 2, QStringLiteral("Mine"), QStringLiteral("my text"));

    // The other program writes its index and its new note's file.
    bool done = false;
    auto otherProgram = [&] {
        done = true;
        f.dir.write(Fixture::notePath("Default", "9"), "\xEF\xBB\xBF" "its text");
        f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:Changed\r\n3:C\r\n9:Other\r\n");
    };
    bool renamed = false;
    FileFaults::setRule([&](FileOperation operation, const QString &path) -> std::optional<QString> {
        const bool index = QDir::fromNativeSeparators(path).endsWith(QStringLiteral("Default/Index.txt"));
        if (done)
            return std::nullopt;
        if (when == u"while writing" && operation == FileOperation::Flush && index)
            otherProgram();
        if (operation == FileOperation::Replace && index)
            renamed = true;
        if (when == u"after the rename" && renamed && operation == FileOperation::SyncFolder)
            otherProgram();
        return std::nullopt;
    });
    auto noRule = qScopeGuard([] { FileFaults::clearRule(); });
    if (when == u"before") {
        otherProgram();
        QVERIFY(notebook.notesChangedOnDisk());
    }

    if (command.startsWith(u"save")) {
        const SaveResult r = notebook.saveNote(command == u"save new" ? NoteDraft{QString(), -1, QStringLiteral("Mine"), QStringLiteral("my text")} : existing);
        QVERIFY2(r.succeeded(), qPrintable(r.error));
        QCOMPARE(f.dir.read(Fixture::notePath("Default", r.id)), QByteArray("\xEF\xBB\xBF" "my text"));
    } else if (command == u"delete") {
        QVERIFY(notebook.deleteNotes({2}).succeeded()); // the top row as read: note 3
    } else if (command == u"delete 2") {
        QVERIFY(notebook.deleteNotes({1}).succeeded()); // note 2, gone already or going
    } else {
        const CommandResult r = notebook.moveNotes({2}, 1);
        QVERIFY2(r.succeeded(), qPrintable(r.error));
    }
    QVERIFY(done);
    // The look after the rename is the window's to ask for, once it has
    // shown the list the command wrote: it finds the other program's index.
    // A new note's save looks at once: another program may have listed its
    // id meanwhile, and the note must take another before its file is named.
    const bool looksLater = command != u"save new";
    if (lookByRead) {
        QCOMPARE(notebook.hasUnconfirmedWrite(), looksLater);
        notebook.loadNotes();
    } else {
        const CommandResult looked = notebook.confirmWritten();
        QVERIFY2(looked.error.isEmpty(), qPrintable(looked.error));
        QCOMPARE(looked.changed, when == u"after the rename" && looksLater);
    }
    QVERIFY(!notebook.hasUnconfirmedWrite());

    QCOMPARE(entries(notebook.notes()), source);
    QCOMPARE(entries(notebook.store().readNoteIndex("Default")), source);
    if (!work.isEmpty())
        QCOMPARE(entries(notebook.store().readNoteIndex("Work")), work);
    QCOMPARE(f.dir.read(Fixture::notePath("Default", "9")), QByteArray("\xEF\xBB\xBF" "its text"));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::newNoteIdTakenMeanwhile_data()
{
    QTest::addColumn<QStringList>("theirFiles"); // the note files the other program writes
    QTest::addColumn<QString>("listing");       // how it lists them
    QTest::addColumn<QString>("failing");       // a step of the save that fails
    QTest::addColumn<QStringList>("listed");    // the index once the save is done
    QTest::addColumn<QString>("mine");          // the id the new note ends with; none: the save fails
    QTest::addColumn<QString>("aside");         // a set-aside file left with the note's text
    QTest::addColumn<bool>("later");            // it acts while the window shows the list (Finish::Later)

    // The store holds 1:A 2:B 3:C; the new note "Mine" is listed as 4. Right
    // then another program that read the index before it writes a note file
    // 4 of its own and lists it.
    const QStringList theirs{"1:A", "2:B", "3:C", "4:Theirs", "5:Mine"};
    QTest::newRow("listed after mine") << QStringList{"4"} << "append" << "" << theirs << "5" << "" << false;
    QTest::newRow("not listed yet") << QStringList{"4"} << "none" << ""
                                    << QStringList{"1:A", "2:B", "3:C", "5:Mine"} << "5" << "" << false;
    QTest::newRow("listed from its own copy") << QStringList{"4"} << "replace" << "" << theirs << "5" << "" << false;
    // Which of two entries "4:Mine" is this note's cannot be told: one goes.
    QTest::newRow("listed under my title") << QStringList{"4"} << "append as Mine" << ""
                                           << QStringList{"1:A", "2:B", "3:C", "4:Mine", "5:Mine"} << "5" << "" << false;
    QTest::newRow("the id after it taken too")
        << QStringList{"4", "5"} << "append" << ""
        << QStringList{"1:A", "2:B", "3:C", "4:Theirs", "5:Theirs", "6:Mine"} << "6" << "" << false;
    // The same while the window shows the list, between the save and its finish.
    QTest::newRow("listed after mine, while shown") << QStringList{"4"} << "append" << "" << theirs << "5" << ""
                                                    << true;
    QTest::newRow("not listed yet, while shown") << QStringList{"4"} << "none" << ""
                                                 << QStringList{"1:A", "2:B", "3:C", "5:Mine"} << "5" << "" << true;
    QTest::newRow("listed from its own copy, while shown") << QStringList{"4"} << "replace" << "" << theirs << "5"
                                                           << "" << true;
    // The save fails and says so; the other program's note stays as it is.
    // The text stays set aside while the index lists it; once it is listed
    // nowhere it stays in the editor alone, as when a first listing fails.
    const QStringList both{"1:A", "2:B", "3:C", "4:Mine", "4:Theirs"};
    QTest::newRow("the move to a free id fails") << QStringList{"4"} << "append" << "rename" << both << ""
                                                 << "4.deleted" << false;
    QTest::newRow("listing it under the free id fails") << QStringList{"4"} << "append" << "write" << both << ""
                                                        << "" << false;
}

// A program that does not know the set-aside name may give a note of its
// own the new note's id after the index listed it and before its file took
// the name: the new note moves to a free id, and neither note is lost.
void TestNotebook::newNoteIdTakenMeanwhile()
{
    QFETCH(QStringList, theirFiles);
    QFETCH(QString, listing);
    QFETCH(QString, failing);
    QFETCH(QStringList, listed);
    QFETCH(QString, mine);
    QFETCH(QString, aside);
    QFETCH(bool, later);

    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 3);
    Notebook notebook = f.open();

    bool done = false;
    auto otherProgram = [&] {
        done = true;
        QByteArray index = listing == u"replace" ? QByteArray("1:A\r\n2:B\r\n3:C\r\n") : f.index("Default");
        for (const QString &id : theirFiles) {
            f.dir.write(Fixture::notePath("Default", id), "\xEF\xBB\xBF" "its text " + id.toUtf8());
            index += id.toUtf8() + (listing == u"append as Mine" ? ":Mine\r\n" : ":Theirs\r\n");
        }
        if (listing != u"none")
            f.dir.write(QStringLiteral("Notes/Default/Index.txt"), index);
    };
    bool renamed = false;
    int renamesAfter = 0;
    FileFaults::setRule([&](FileOperation operation, const QString &path) -> std::optional<QString> {
        const QString normal = QDir::fromNativeSeparators(path);
        const bool index = normal.endsWith(QStringLiteral("Default/Index.txt"));
        if (done) {
            // The first rename after it is the one into the taken name.
            const bool fails = (failing == u"rename" && operation == FileOperation::Rename && ++renamesAfter == 2)
                || (failing == u"write" && operation == FileOperation::Write && index);
            return fails ? std::optional(QStringLiteral("Simulated failure")) : std::nullopt;
        }
        if (operation == FileOperation::Replace && index)
            renamed = true;
        if (renamed && operation == FileOperation::SyncFolder && !later)
            otherProgram(); // after the index is replaced, before its look
        return std::nullopt;
    });
    auto noRule = qScopeGuard([] { FileFaults::clearRule(); });

    const NoteDraft draft{QString(), -1, QStringLiteral("Mine"), QStringLiteral("my text")};
    SaveResult r = notebook.saveNote(draft, later ? Notebook::Finish::Later : Notebook::Finish::Now);
    if (later) {
        // Listed, its file still set aside (as after a kill right then,
        // which the next start mends): the window shows the index's list.
        QCOMPARE(r.id, QStringLiteral("4"));
        QCOMPARE(entries(notebook.notes()), (QStringList{"1:A", "2:B", "3:C", "4:Mine"}));
        QCOMPARE(entries(notebook.store().readNoteIndex("Default")), entries(notebook.notes()));
        QVERIFY(f.dir.exists(Fixture::notePath("Default", "4.deleted")));
        otherProgram();
        QVERIFY(notebook.finishSave(r)); // the list changed: the note took another id
    }
    FileFaults::clearRule();
    QVERIFY(done);
    if (mine.isEmpty()) {
        QVERIFY(!r.succeeded());
        QVERIFY2(r.error.contains(u"Simulated failure"), qPrintable(r.error));
    } else {
        QVERIFY2(r.succeeded(), qPrintable(r.error));
        QCOMPARE(r.id, mine);
        QCOMPARE(f.dir.read(Fixture::notePath("Default", mine)), QByteArray("\xEF\xBB\xBF" "my text"));
    }
    if (!aside.isEmpty())
        QCOMPARE(f.dir.read(Fixture::notePath("Default", aside)), QByteArray("\xEF\xBB\xBF" "my text"));
    for (const QString &id : theirFiles)
        QCOMPARE(f.dir.read(Fixture::notePath("Default", id)), "\xEF\xBB\xBF" "its text " + id.toUtf8());
    QStringList files = theirFiles;
    for (const QString &entry : listed)
        files << entry.section(u':', 0, 0);
    if (!aside.isEmpty())
        files << aside;
    files.removeDuplicates();
    files << QStringLiteral("Index.txt");
    files.sort();
    QCOMPARE(f.files("Default"), files); // nothing else left set aside
    QCOMPARE(entries(notebook.notes()), listed);
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::unlistedFilesAreNeverReplaced_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("unlisted"); // a file in the target group that its index does not list
    QTest::addColumn<QStringList>("target");

    // A new note in Default (1:A 2:B 3:C), or notes 3 and 2 moved into Work (5:W).
    QTest::newRow("new note, the next id's file") << false << "4" << QStringList{"1:A", "2:B", "3:C", "5:Mine"};
    QTest::newRow("new note, the next id set aside") << false << "4.deleted"
                                                     << QStringList{"1:A", "2:B", "3:C", "5:Mine"};
    QTest::newRow("new note, a folder at the next id") << false << "4/" << QStringList{"1:A", "2:B", "3:C", "5:Mine"};
    QTest::newRow("move, the next id's file") << true << "6" << QStringList{"5:W", "7:C", "8:B"};
    QTest::newRow("move, the id after it set aside") << true << "7.deleted" << QStringList{"5:W", "6:C", "8:B"};
}

// New ids skip every id whose note file (or its set-aside form) exists: a
// file a sync tool delivered before its index line, or one a crash left, is
// never replaced.
void TestNotebook::unlistedFilesAreNeverReplaced()
{
    QFETCH(bool, move);
    QFETCH(QString, unlisted);
    QFETCH(QStringList, target);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Default", 3);
    f.lines("Work", {"5:W"});
    const QString group = move ? QStringLiteral("Work") : QStringLiteral("Default");
    const QString path = Fixture::notePath(group, unlisted);
    if (unlisted.endsWith(u'/'))
        QVERIFY(QDir().mkpath(f.dir.path(path)));
    else
        f.dir.write(path, "precious text");
    Notebook notebook = f.open();

    if (move) {
        const CommandResult r = notebook.moveNotes({2, 1}, 1);
        QVERIFY2(r.succeeded(), qPrintable(r.error));
    } else {
        const SaveResult r = notebook.saveNote({QString(), -1, QStringLiteral("Mine"), QStringLiteral("my text")});
        QVERIFY2(r.succeeded(), qPrintable(r.error));
    }
    QCOMPARE(entries(notebook.store().readNoteIndex(group)), target);
    if (!unlisted.endsWith(u'/'))
        QCOMPARE(f.dir.read(path), QByteArray("precious text"));
    QVERIFY(QFileInfo::exists(f.dir.path(path)));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::groupCommandsKeepAnotherWriter_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("active");

    // After the notebook read Default, Work, B (B active), another program
    // put "Aaa" before Work.
    QTest::newRow("add") << true << QStringList{"Default", "Aaa", "Work", "B", "New"} << "New";
    QTest::newRow("remove") << false << QStringList{"Default", "Aaa", "B"} << "B";
}

void TestNotebook::groupCommandsKeepAnotherWriter()
{
    QFETCH(bool, add);
    QFETCH(QStringList, groups);
    QFETCH(QString, active);

    Fixture f;
    f.groups({"Default", "Work", "B"});
    Notebook notebook = f.open(2);
    f.groups({"Default", "Aaa", "Work", "B"});

    const CommandResult result = add ? notebook.addGroup(QStringLiteral("New")) : notebook.removeGroup(1);
    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(notebook.groups(), groups);
    QCOMPARE(notebook.activeGroupName(), active);
    QCOMPARE(f.dir.exists("Notes/Work"), add);
    QVERIFY(f.dir.exists("Notes/Aaa"));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::noteChangedOnDisk_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QByteArray>("file2");
    QTest::addColumn<QStringList>("index");

    const QByteArray theirs = "\xEF\xBB\xBF" "their text";
    const QByteArray mine = "\xEF\xBB\xBF" "my text";
    QTest::newRow("ask") << int(ChangedNote::Ask) << theirs << QStringList{"1:A", "2:B", "3:C"};
    QTest::newRow("overwrite") << int(ChangedNote::Overwrite) << mine << QStringList{"1:A", "2:Mine", "3:C"};
    QTest::newRow("save as new") << int(ChangedNote::SaveAsNew) << theirs
                                 << QStringList{"1:A", "2:B", "3:C", "4:Mine"};
}

// The editor's note was changed by another program after the editor read it.
void TestNotebook::noteChangedOnDisk()
{
    QFETCH(int, choice);
    QFETCH(QByteArray, file2);
    QFETCH(QStringList, index);

    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 3);
    Notebook notebook = f.open();
    NoteDraft draft = opened(notebook, 1, QStringLiteral("Mine"), QStringLiteral("my text"));
    f.dir.write(Fixture::notePath("Default", "2"), "\xEF\xBB\xBF" "their text");
    draft.ifChanged = ChangedNote(choice);

    const SaveResult result = notebook.saveNote(draft);

    QCOMPARE(result.changedOnDisk, choice == int(ChangedNote::Ask));
    QCOMPARE(result.addedNew, choice == int(ChangedNote::SaveAsNew));
    QCOMPARE(f.dir.read(Fixture::notePath("Default", "2")), file2);
    QCOMPARE(entries(notebook.notes()), index);
    if (result.addedNew)
        QCOMPARE(f.dir.read(Fixture::notePath("Default", "4")), QByteArray("\xEF\xBB\xBF" "my text"));
    VERIFY_MATCHES_DISK(notebook);

    // A second save from the same editor does not see its own write as a change.
    if (result.succeeded()) {
        const SaveResult again = notebook.saveNote(savedAgain(result, QStringLiteral("Mine"), QStringLiteral("more")));
        QVERIFY2(again.succeeded() && !again.changedOnDisk, qPrintable(again.error));
        QCOMPARE(again.id, result.id);
    }
}

// Another program's change is seen, also one that keeps the size and the
// modification time; the notebook's own writes are not, nor a rewrite of
// the same bytes.
void TestNotebook::changesOnDiskAreSeen()
{
    Fixture f;
    f.groups({"Default"});
    f.notes("Default", 2);
    Notebook notebook = f.open();
    QVERIFY(!notebook.notesChangedOnDisk());
    QVERIFY(!notebook.groupsChangedOnDisk());
    QVERIFY(notebook.saveNote({QString(), -1, QStringLiteral("X"), QString()}).succeeded());
    QVERIFY(!notebook.notesChangedOnDisk());

    const QString index = f.dir.path("Notes/Default/Index.txt");
    const QDateTime modified = QFileInfo(index).lastModified();
    f.dir.write("Notes/Default/Index.txt", "1:A\r\n2:Q\r\n3:X\r\n"); // same size, B retitled
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(notebook.notesChangedOnDisk());
    // The same bytes written again are no change.
    notebook.loadNotes();
    f.dir.write("Notes/Default/Index.txt", "1:A\r\n2:Q\r\n3:X\r\n");
    QVERIFY(!notebook.notesChangedOnDisk());

    // During a search, a change on disk runs the search again.
    notebook.search(u"r");
    QCOMPARE(notebook.shownCount(), 0);
    f.dir.write("Notes/Default/Index.txt", "1:A\r\n2:R\r\n3:X\r\n");
    notebook.loadNotes();
    QCOMPARE(notebook.shownCount(), 1);
    f.groups({"Default", "Other"});
    QVERIFY(notebook.groupsChangedOnDisk());
}

// startLoadingNotes() reads on another thread what the next loadNotes()
// takes: the list and its stamp are one read of the file, whatever another
// program writes meanwhile, and a failure shows at loadNotes() as it would
// have without reading ahead.
void TestNotebook::notesReadAheadAreWhatLoadNotesReads_data()
{
    QTest::addColumn<QString>("between"); // what happens after the start
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fails");
    QTest::newRow("nothing") << "" << QStringList{"1:A", "2:B"} << false;
    QTest::newRow("another program rewrites the index") << "rewrite" << QStringList() << false;
    QTest::newRow("the read fails") << "fail" << QStringList{"1:A", "2:B"} << true;
    QTest::newRow("another group becomes active") << "other group" << QStringList{"7:G"} << false;
}

void TestNotebook::notesReadAheadAreWhatLoadNotesReads()
{
    QFETCH(QString, between);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    Fixture f;
    f.groups({"Default", "Other"});
    f.notes("Default", 2);
    f.lines("Other", {"7:G"});
    Notebook notebook = f.open();
    FailingFiles failing;
    if (between == u"fail")
        failing.fail(Op::Read, "Notes/Default/Index.txt");

    notebook.startLoadingNotes();
    if (between == u"rewrite")
        f.lines("Default", {"1:A", "2:B", "3:C"});
    else if (between == u"other group")
        notebook.setActiveGroup(1);

    if (fails) {
        QVERIFY_THROWS_EXCEPTION(FsError, notebook.loadNotes());
        QCOMPARE(failing.failed(), QStringList{"Notes/Default/Index.txt"}); // read once
        QCOMPARE(entries(notebook.notes()), expected); // as it was before
        return;
    }
    notebook.loadNotes();
    const QStringList read = entries(notebook.notes());
    if (between == u"rewrite") {
        // Read before, during or after the rewrite: a list that is not what
        // the file says now is seen as changed, and the next read catches up.
        if (!(notebook.notes() == notebook.store().readNoteIndex("Default")))
            QVERIFY2(notebook.notesChangedOnDisk(), qPrintable(read.join(u',')));
        if (notebook.notesChangedOnDisk())
            notebook.loadNotes();
        QCOMPARE(entries(notebook.notes()), QStringList({"1:A", "2:B", "3:C"}));
        VERIFY_MATCHES_DISK(notebook);
        return;
    }
    QCOMPARE(read, expected);
    QVERIFY(!notebook.notesChangedOnDisk());
    VERIFY_MATCHES_DISK(notebook);
}

// --- group names read from a hand-edited group index -------------------------------

// Names that would lead out of the store are listed, never used: nothing is
// read, created or written for them, anywhere.
void TestNotebook::hostileGroupNamesNeverLeaveTheStore()
{
    Fixture f;
    const QString outside = f.dir.path("outside");
    f.dir.write("Notes/Index.txt", ("..\r\n../../escaped\r\nDefault\r\n" + outside + "\r\nCON\r\n").toUtf8());
    f.dir.write("Index.txt", "1:not a note index of the store\r\n");
    Notebook notebook = f.open(0);

    QCOMPARE(notebook.groups().size(), 5);
    QCOMPARE(notebook.activeGroupName(), QStringLiteral("Default")); // the first usable group
    for (const int i : {0, 1, 3, 4})
        QVERIFY2(!notebook.isUsableGroup(i) && !notebook.groupProblem(i).isEmpty(), qPrintable(notebook.groups()[i]));
    const QString message = notebook.unusableGroupsMessage();
    QVERIFY2(message.contains(QStringLiteral("Line 1, \"..\"")) && message.contains(QStringLiteral("Line 5, \"CON\""))
                 && !message.contains(QStringLiteral("Line 3")),
             qPrintable(message));

    notebook.ensureGroupFolders();
    QVERIFY(!QFileInfo::exists(f.dir.path("escaped")));
    QVERIFY(!QFileInfo::exists(QDir(f.dir.path()).filePath("../escaped")));
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(f.dir.exists("Notes/Default"));

    f.notes("Default", 1);
    notebook.loadNotes();
    const CommandResult moved = notebook.moveNotes({0}, 0);
    QVERIFY2(moved.error.contains(QStringLiteral("cannot be used")), qPrintable(moved.error));
    QVERIFY(f.hasNote("Default", "1"));
    QVERIFY(!notebook.removeGroup(0).error.isEmpty());
    QCOMPARE(notebook.groups().size(), 5);

    notebook.setActiveGroup(0);
    QVERIFY_THROWS_EXCEPTION(FsError, notebook.loadNotes());
    QCOMPARE(f.dir.read("Index.txt"), QByteArray("1:not a note index of the store\r\n"));
}

// A group name another program wrote in another code page reads with
// U+FFFD: the folder of that name would be a new, empty one, so the group
// is not used and no such folder is made. A name that holds U+FFFD as
// UTF-8 text, and whose folder is there, is a group like any other.
void TestNotebook::groupNameOfAnotherCodePage()
{
    Fixture f;
    f.dir.write("Notes/Index.txt", "Default\r\nCaf\xE9\r\nTr\xEF\xBF\xBD\r\n");
    QDir().mkpath(f.dir.path(QStringLiteral("Notes/Tr") + QChar::ReplacementCharacter));
    Notebook notebook = f.open(0);
    notebook.ensureGroupFolders();

    QCOMPARE(notebook.groups().size(), 3);
    QVERIFY(notebook.isUsableGroup(0));
    QVERIFY(!notebook.isUsableGroup(1));
    QVERIFY2(notebook.groupProblem(1).contains(u"U+FFFD"), qPrintable(notebook.groupProblem(1)));
    QVERIFY(notebook.isUsableGroup(2));
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Caf") + QChar::ReplacementCharacter));
    QVERIFY2(notebook.unusableGroupsMessage().contains(u"Line 2"), qPrintable(notebook.unusableGroupsMessage()));
    notebook.setActiveGroup(1);
    QVERIFY_THROWS_EXCEPTION(FsError, notebook.loadNotes());
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Caf") + QChar::ReplacementCharacter));
}

// An empty line of the group index names no group: saving a note never
// turns the group index into a note index.
void TestNotebook::emptyGroupNameIsNotUsed()
{
    Fixture f;
    f.dir.write("Notes/Index.txt", "\r\nDefault\r\n1:x\r\n");
    QDir().mkpath(f.dir.path("Notes/Default"));
    Notebook notebook = f.open(0);
    QCOMPARE(notebook.activeGroupName(), QStringLiteral("Default"));
    QVERIFY(!notebook.isUsableGroup(0));

    QVERIFY(notebook.saveNote({QString(), -1, QStringLiteral("note"), QStringLiteral("text")}).succeeded());
    QCOMPARE(f.dir.read("Notes/Index.txt"), QByteArray("\r\nDefault\r\n1:x\r\n"));
    QCOMPARE(f.index("Default"), QByteArray("1:note\r\n"));
    QVERIFY(!f.dir.exists("Notes/1"));
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::removeGroupWithLegalFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("removed");

#ifdef Q_OS_UNIX // Windows refuses '?' in a folder name
    QTest::newRow("a name a new group could not take") << "Work?" << false << true;
#endif
    // Windows would take "Work." for the folder "Work": never used.
    QTest::newRow("a name ending in a dot is never used") << "Work." << false << false;
#ifdef Q_OS_UNIX // QFile::link makes a shortcut on Windows, no link
    QTest::newRow("a link to another group's folder") << "Link" << true << false;
#endif
}

// Removing needs only a folder inside the store, not reached through a link.
void TestNotebook::removeGroupWithLegalFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    QFETCH(bool, removed);

    Fixture f;
    f.groups({"Default", "Other"});
    f.notes("Other", 2);
    f.dir.write("Notes/Index.txt", ("Default\r\nOther\r\n" + name + "\r\n").toUtf8());
    if (link)
        QVERIFY(QFile::link(f.dir.path("Notes/Other"), f.dir.path("Notes/") + name));
    else
        f.notes(name, 1);
    Notebook notebook = f.open();

    const CommandResult result = notebook.removeGroup(2);
    QCOMPARE(result.error.isEmpty(), removed);
    QCOMPARE(notebook.groups().size(), removed ? 2 : 3);
    QCOMPARE(QFileInfo::exists(f.dir.path("Notes/") + name), !removed);
    QCOMPARE(f.files("Other"), (QStringList{"1", "2", "Index.txt"}));
    VERIFY_MATCHES_DISK(notebook);
}

// --- groups ----------------------------------------------------------------------

void TestNotebook::addGroup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("failWrite");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("folder");

    QTest::newRow("added, trimmed") << " Work\t" << false << QStringList{"Default", "Notes2", "Work"} << 2 << QString()
                                    << true;
    QTest::newRow("nothing typed") << "  " << false << QStringList{"Default", "Notes2"} << 0 << QString() << false;
    QTest::newRow("same name") << "NOTES2" << false << QStringList{"Default", "Notes2"} << 0
                               << "Group with same name already exists." << false;
    QTest::newRow("not a folder name") << "a/b" << false << QStringList{"Default", "Notes2"} << 0
                                       << "A group name cannot contain \"/\" or \"\\\"." << false;
    QTest::newRow("group index write fails") << "Work" << true << QStringList{"Default", "Notes2"} << 0 << QString()
                                             << false;
}

void TestNotebook::addGroup()
{
    QFETCH(QString, typed);
    QFETCH(bool, failWrite);
    QFETCH(QStringList, groups);
    QFETCH(int, active);
    QFETCH(QString, notice);
    QFETCH(bool, folder);

    Fixture f;
    f.groups({"Default", "Notes2"});
    Notebook notebook = f.open();
    FailingFiles faults;
    if (failWrite)
        faults.fail(Op::Write, "Notes/Index.txt");

    const CommandResult result = notebook.addGroup(typed);

    QCOMPARE(notebook.groups(), groups);
    QCOMPARE(notebook.activeGroup(), active);
    QCOMPARE(result.notice, notice);
    QCOMPARE(result.error.isEmpty(), !failWrite);
    QCOMPARE(result.changed, folder);
    // A folder made for a group that could not be listed is taken away again.
    QCOMPARE(f.dir.exists("Notes/Work"), folder);
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
}

// Two names that one folder takes where a file system ignores case: on
// Windows (each UTF-16 unit upper-cased), on macOS and in Linux folders
// with casefold (decomposed and folded in full). A group is not added
// beside such a name, and of two such lines read from the group index only
// the first is used.
void TestNotebook::namesOfOneFolder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("oneFolder");

    QTest::newRow("ASCII letters") << "Notes2" << "NOTES2" << true;
    QTest::newRow("umlaut, lower and upper case") << "\u00C4pfel" << "\u00E4pfel" << true;
    QTest::newRow("umlaut, composed and decomposed (macOS)") << "\u00C4pfel" << "a\u0308pfel" << true;
    QTest::newRow("sharp s folds to ss") << "Stra\u00DFe" << "STRASSE" << true;
    QTest::newRow("capital sharp s") << "Stra\u00DFe" << "STRA\u1E9EE" << true;
    QTest::newRow("ligature ff") << "E\uFB00ort" << "effort" << true;
    QTest::newRow("Greek, final sigma") << "\u03A3\u03BF\u03C6\u03CC\u03C2" << "\u03C3\u03BF\u03C6\u03CC\u03C3" << true;
    QTest::newRow("dotless i upper-cases to I (Windows)") << "D\u0131ary" << "DIARY" << true;
    QTest::newRow("Kelvin sign folds to k") << "\u212Aey" << "key" << true;
    QTest::newRow("beyond U+FFFF (Deseret)") << "\U00010400" << "\U00010428" << true;
    QTest::newRow("the same name twice") << "Work" << "Work" << true;
    QTest::newRow("umlaut and plain letter") << "\u00C4pfel" << "Apfel" << false;
    QTest::newRow("accented and plain") << "r\u00E9sum\u00E9" << "resume" << false;
    QTest::newRow("different letters") << "Work" << "Works" << false;
    QTest::newRow("dotted capital I is no plain I") << "\u0130stanbul" << "istanbul" << false;
}

void TestNotebook::namesOfOneFolder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, oneFolder);

    QCOMPARE(sameGroupName(first, second), oneFolder);
    QCOMPARE(sameGroupName(second, first), oneFolder);

    // Added beside the first: refused with the notice, nothing written.
    {
        Fixture f;
        f.groups({"Default", first});
        Notebook notebook = f.open();
        const QByteArray before = f.dir.read("Notes/Index.txt");
        const CommandResult result = notebook.addGroup(second);
        QCOMPARE(result.notice, oneFolder ? QStringLiteral("Group with same name already exists.") : QString());
        QCOMPARE(result.changed, !oneFolder);
        if (oneFolder)
            QCOMPARE(f.dir.read("Notes/Index.txt"), before);
        else
            QCOMPARE(notebook.groups(), QStringList({"Default", first, second}));
        VERIFY_MATCHES_DISK(notebook);
    }
    // Both read from the group index: the second line is told and not used.
    {
        Fixture f;
        f.groups({"Default", first, second});
        f.notes("Default", 1);
        Notebook notebook = f.open(2);
        QCOMPARE(notebook.groups(), QStringList({"Default", first, second}));
        QVERIFY(notebook.isUsableGroup(1));
        QCOMPARE(notebook.isUsableGroup(2), !oneFolder);
        QCOMPARE(notebook.activeGroup(), oneFolder ? 0 : 2);
        const QString message = notebook.unusableGroupsMessage();
        if (oneFolder) {
            QCOMPARE(message.count(QStringLiteral("\nLine ")), 1);
            QVERIFY2(message.endsWith(QStringLiteral("\nLine 3, \"%1\": It names the same folder as line 2, \"%2\", "
                                                     "where a file system ignores case (Windows, macOS, a FAT or "
                                                     "exFAT drive); only that group is used.")
                                          .arg(second, first)),
                     qPrintable(message));
            const CommandResult moved = notebook.moveNotes({0}, 2);
            QVERIFY2(moved.error.contains(QStringLiteral("cannot be used")), qPrintable(moved.error));
        } else {
            QCOMPARE(message, QString());
        }
    }
}

// Removing the line that shares the folder of a group above it removes the
// line only: the folder is the other group's too where case is ignored.
void TestNotebook::removeGroupThatSharesAFolder()
{
    Fixture f;
    const QString first = QStringLiteral("\u00C4pfel"), second = QStringLiteral("\u00E4pfel");
    f.groups({"Default", first, "Work", second});
    f.notes(first, 2);
    f.notes(second, 1);
    // Where the file system ignores case too (Windows), the two lines name
    // one folder: the second's note 1 went into the first's.
    const bool oneFolder = f.files(second).size() == 3;
    const QStringList secondFiles = oneFolder ? QStringList({"1", "2", "Index.txt"}) : QStringList({"1", "Index.txt"});
    Notebook notebook = f.open();
    QVERIFY(!notebook.isUsableGroup(3));
    QCOMPARE(notebook.groupsToRemove(second), std::vector<int>{3}); // typed names match as before

    const CommandResult removed = notebook.removeGroup(3);
    QCOMPARE(removed.error, QStringLiteral("The group \"%1\" was removed from the group index; its folder \"%2\" was "
                                           "kept: it is also the folder of the group \"%3\" where case is ignored.")
                                .arg(second, QDir::toNativeSeparators(f.dir.path("Notes/" + second)), first));
    QVERIFY(removed.changed);
    QCOMPARE(notebook.groups(), QStringList({"Default", first, "Work"}));
    QCOMPARE(f.files(first), QStringList({"1", "2", "Index.txt"}));
    QCOMPARE(f.files(second), secondFiles);
    QCOMPARE(notebook.unusableGroupsMessage(), QString());
    VERIFY_MATCHES_DISK(notebook);

    // The first of such a pair is a group as any other: it goes with its
    // folder, and the second line, usable now, keeps its own.
    f.groups({"Default", first, "Work", second});
    notebook.loadGroups();
    QVERIFY(notebook.removeGroup(1).succeeded());
    QCOMPARE(notebook.groups(), QStringList({"Default", "Work", second}));
    QVERIFY(notebook.isUsableGroup(2));
    QVERIFY(!f.dir.exists("Notes/" + first));
    // There the folder was the first group's alone, and went with it.
    QCOMPARE(f.files(second), oneFolder ? QStringList() : secondFiles);
}

void TestNotebook::removeGroup_data()
{
    QTest::addColumn<bool>("failWrite");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("savedFirst"); // a note of the group saved just before, its look waiting

    QTest::newRow("removed") << false << false << QStringList{"Default"} << QString() << false;
    QTest::newRow("group index write fails: the notes stay")
        << true << false << QStringList{"Default", "Work"} << "Cannot create file" << false;
    QTest::newRow("folder missing") << false << true << QStringList{"Default", "Work"} << "The folder" << false;
    QTest::newRow("removed right after a save in it") << false << false << QStringList{"Default"} << QString() << true;
}

void TestNotebook::removeGroup()
{
    QFETCH(bool, failWrite);
    QFETCH(bool, folderMissing);
    QFETCH(QStringList, groups);
    QFETCH(QString, error);
    QFETCH(bool, savedFirst);

    Fixture f;
    f.groups({"Default", "Work"});
    f.notes("Work", 2);
    if (folderMissing)
        QVERIFY(QDir(f.dir.path("Notes/Work")).removeRecursively());
    Notebook notebook = f.open();
    if (savedFirst) {
        notebook.setActiveGroup(1);
        notebook.loadNotes();
        QVERIFY(notebook.saveNote(opened(notebook, 0, QStringLiteral("Renamed"), QStringLiteral("text"))).succeeded());
        QVERIFY(notebook.hasUnconfirmedWrite());
    }
    FailingFiles faults;
    if (failWrite)
        faults.fail(Op::Write, "Notes/Index.txt");

    QCOMPARE(notebook.groupsToRemove(QStringLiteral(" work ")), std::vector<int>{1});
    const CommandResult result = notebook.removeGroup(1);

    QCOMPARE(notebook.groups(), groups);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    const bool removed = groups.size() == 1;
    QCOMPARE(f.dir.exists("Notes/Work"), !removed && !folderMissing);
    if (!removed && !folderMissing)
        QCOMPARE(f.files("Work"), (QStringList{"1", "2", "Index.txt"}));
    faults.clear();
    VERIFY_MATCHES_DISK(notebook);
}

void TestNotebook::removeGroupActiveAfter_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("activeAfter");

    // Groups Default, A, B, C.
    QTest::newRow("before the active one") << 2 << 1 << 2;
    QTest::newRow("before the last, active") << 3 << 1 << 2;
    QTest::newRow("the active one") << 2 << 2 << 2;
    QTest::newRow("the active last one") << 3 << 3 << 2;
    QTest::newRow("after the active one") << 1 << 3 << 1;
}

void TestNotebook::removeGroupActiveAfter()
{
    QFETCH(int, active);
    QFETCH(int, removed);
    QFETCH(int, activeAfter);

    Fixture f;
    f.groups({"Default", "A", "B", "C"});
    Notebook notebook = f.open(active);
    QVERIFY(notebook.removeGroup(removed).succeeded());
    QCOMPARE(notebook.activeGroup(), activeAfter);
    QCOMPARE(notebook.groupsToRemove(QStringLiteral("DEFAULT")), std::vector<int>{});
}

QTEST_GUILESS_MAIN(TestNotebook)
#include "tst_notebook.moc"
