// SPDX-License-Identifier: GPL-3.0-or-later
// The search in titles and text: hits against a plain search of each note's
// title and body, with case ignored as the title search ignores it and
// accents when asked; the folded bodies following the notebook's saves,
// deletes and moves and another program's changes; the options kept in the
// settings file.

#include "failingfiles.h"
#include "inifile.h"
#include "notebook.h"
#include "settings.h"
#include "storeformats.h"
#include "tempstore.h"
#include "textsearch.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qb;

namespace {

QString upperEachUnit(QStringView text)
{
    QString out;
    for (const QChar c : text)
        out += QChar(QChar::toUpper(c.unicode()));
    return out;
}

struct Note {
    QString title;
    QString body; // a null text: no file
};

// A store with one group, "Default", holding these notes (ids 1, 2, ...),
// and a second, empty group "Other".
class Fixture {
public:
    explicit Fixture(const QList<Note> &notes)
    {
        dir.write(QStringLiteral("Notes/Index.txt"), "Default\r\nOther\r\n");
        dir.write(QStringLiteral("Notes/Other/Index.txt"), "");
        QByteArray index;
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const QString id = QString::number(i + 1);
            index += (id + u':' + notes[i].title).toUtf8() + "\r\n";
            if (!notes[i].body.isNull())
                dir.write(QStringLiteral("Notes/Default/") + id, notes[i].body.toUtf8());
        }
        dir.write(QStringLiteral("Notes/Default/Index.txt"), index);
        notebook.loadGroups();
        notebook.loadNotes();
    }
    // Builds the folded bodies as the program does on its worker thread.
    void buildIndex(const SearchOptions &options)
    {
        notebook.setSearchOptions(options);
        notebook.setBodyIndex(BodyIndex::build(notebook.store(), notebook.activeGroupName(), notebook.notes(),
                                               options.ignoreAccents));
        QCOMPARE(notebook.bodyIndex() != nullptr, options.textToo);
    }
    // What a check against the folder finds, applied.
    void catchUp()
    {
        BodyIndex *index = notebook.bodyIndex();
        QVERIFY(index);
        index->apply(BodyIndex::check(notebook.store(), index->group(), notebook.notes(), index->marks(),
                                      index->ignoresAccents()));
    }
    // The rows as the list shows them: the highest display number, the
    // newest note, at the top.
    QStringList shownTitles()
    {
        QStringList titles;
        for (qsizetype n = notebook.shownCount(); n >= 1; --n)
            titles << notebook.notes().title(notebook.positionOf(n));
        return titles;
    }
    QStringList search(const QString &text)
    {
        notebook.search(text);
        return shownTitles();
    }

    test::TempStore dir;
    Notebook notebook{test::TempStore::defaultDir()};
};

const QList<Note> &corpus()
{
    static const QList<Note> notes{
        {QStringLiteral("Shopping"), QStringLiteral("Lorem ipsum dolor\nmilk, bread")},
        {QStringLiteral("Café notes"), QStringLiteral("Déjà vu at the café")},
        {QStringLiteral("Straße"), QStringLiteral("Die Straße ist lang")},
        {QStringLiteral("Ελληνικά"), QStringLiteral("Καλημέρα κόσμε")},
        {QStringLiteral("日本語"), QStringLiteral("東京の天気は晴れ")},
        {QStringLiteral("Emoji"), QStringLiteral("party 🎉 time")},
        {QStringLiteral("missing"), QString()}, // no file
        {QStringLiteral("unreadable"), QStringLiteral("lorem secret")}, // its read fails
        {QStringLiteral("Ærø"), QStringLiteral("smørrebrød og øl")},
        {QStringLiteral("Привет"), QStringLiteral("Ёжик в тумане")},
    };
    return notes;
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void hits_data();
    void hits();
    void agreesWithPlainSearch();
    void typingAgreesWithPlainSearch();
    void foldsFileBytesAsTheirText();
    void followsTheNotebooksCommands();
    void followsAnotherProgram();
    void readsManyNotesOnSeveralThreads();
    void largeGroupAgreesWithPlainSearch();
    void narrowingSeesSaves();
    void preparedSearchSeesLaterChanges();
    void optionsInTheSettingsFile();
};

// Each row: the text, the options, and the titles shown, newest first.
void TestTextSearch::hits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textToo");
    QTest::addColumn<bool>("ignoreAccents");
    QTest::addColumn<QStringList>("shown");

    auto row = [](const char *name, const QString &text, bool textToo, bool accents, const QStringList &shown) {
        QTest::newRow(name) << text << textToo << accents << shown;
    };
    // Newest first: the last note of the group is shown at the top.
    row("a word only in a body", "ipsum", true, false, {"Shopping"});
    row("titles only do not look in bodies", "ipsum", false, false, {});
    row("case ignored", "LOREM", true, false, {"Shopping"});
    row("missing and unreadable files skipped", "lorem", true, false, {"Shopping"});
    row("title hit of a note without a file", "missing", true, false, {"missing"});
    row("accent kept: no match", "cafe", true, false, {});
    row("accent typed: title and body", "CAFÉ", true, false, {"Café notes"});
    row("accent ignored", "cafe", true, true, {"Café notes"});
    row("accent ignored in the body only", "deja", true, true, {"Café notes"});
    row("accent ignored in titles only", "cafe", false, true, {"Café notes"});
    row("sharp s spelled out", "strasse", true, true, {"Straße"});
    row("sharp s kept without the option", "strasse", true, false, {});
    row("sharp s typed", "ß", true, false, {"Straße"});
    row("sharp s typed, option on", "ß", true, true, {"Straße", "missing"});
    row("o finds o with a stroke", "smorrebrod", true, true, {"Ærø"});
    row("ae spelled out in a title", "aero", false, true, {"Ærø"});
    row("Greek lower case", "καλημέρα", true, false, {"Ελληνικά"});
    row("Greek without the tonos", "καλημερα", true, true, {"Ελληνικά"});
    row("Greek without the tonos, option off", "καλημερα", true, false, {});
    row("Cyrillic yo as e", "ежик", true, true, {"Привет"});
    row("Japanese", "東京", true, false, {"日本語"});
    row("beyond the first plane", "🎉", true, false, {"Emoji"});
    row("no match across title and body", "shoppinglorem", true, false, {});
    row("no match across a line break", "dolormilk", true, false, {});
    row("a line break in the body", "dolor\nmilk", true, false, {"Shopping"});
    row("both kinds of hit, newest first", "e", true, false,
        {"Emoji", "Café notes", "Shopping", "Straße", "unreadable", "Ærø"});
}

void TestTextSearch::hits()
{
    QFETCH(QString, text);
    QFETCH(bool, textToo);
    QFETCH(bool, ignoreAccents);
    QFETCH(QStringList, shown);

    Fixture f(corpus());
    test::FailingFiles failing;
    failing.fail(FileOperation::Read, QStringLiteral("Notes/Default/8"));
    f.buildIndex({textToo, ignoreAccents});
    const QStringList got = f.search(text);
    QStringList want = shown;
    // The expected rows are listed by hand; only their order is derived.
    std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) {
        auto pos = [](const QString &t) {
            for (qsizetype i = 0; i < corpus().size(); ++i)
                if (corpus()[i].title == t)
                    return i;
            return qsizetype(-1);
        };
        return pos(a) > pos(b);
    });
    QCOMPARE(got, want);
    // Every row is a note the notebook's commands act on by its position.
    for (qsizetype n = 1; n <= f.notebook.shownCount(); ++n)
        QCOMPARE(f.notebook.shown().displayNumberOf(f.notebook.positionOf(n)), n);
}

// A text of `length` picks from `units` (a surrogate pair is one pick; a
// pick of its low half is skipped).
static QString randomUnits(QRandomGenerator &rng, const QString &units, int length)
{
    QString s;
    for (int i = 0; i < length; ++i) {
        const qsizetype at = rng.bounded(int(units.size()));
        if (units[at].isLowSurrogate())
            continue;
        s += units[at];
        if (units[at].isHighSurrogate())
            s += units[at + 1];
    }
    return s;
}

// Random notes and texts against the obvious search: both upper-cased unit
// by unit, then a substring test of the title and of the body.
void TestTextSearch::agreesWithPlainSearch()
{
    const QString units = QStringLiteral("aAbBiIsS é\nÉßΣσςЁё") + QChar(0x0131) + QChar(0x0130) + QChar(0x212A)
        + QStringLiteral("😀東");
    QRandomGenerator rng(23);
    auto randomText = [&](int maxLength) { return randomUnits(rng, units, int(rng.bounded(maxLength + 1))); };
    QList<Note> notes;
    for (int i = 0; i < 60; ++i)
        notes.append({randomText(6).remove(u'\n'), randomText(40)});
    Fixture f(notes);
    f.buildIndex({true, false});
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(3);
        if (text.isEmpty())
            continue;
        std::vector<quint32> expected;
        const QString needle = upperEachUnit(text);
        for (qsizetype p = 0; p < notes.size(); ++p)
            if (upperEachUnit(notes[p].title).contains(needle) || upperEachUnit(notes[p].body).contains(needle))
                expected.push_back(quint32(p));
        f.notebook.search(text);
        const std::vector<quint32> got = f.notebook.shown().hits;
        QVERIFY2(got == expected, qPrintable(QStringLiteral("text [%1]").arg(text)));
    }
}

// Typing as people type: a character added at the end, one deleted, a
// text pasted in the middle, over long notes (the search runs many places
// at a time, and each keystroke goes on from where the last one found its
// text in each note). Every keystroke against the obvious search, with
// accents kept and ignored.
void TestTextSearch::typingAgreesWithPlainSearch()
{
    const QString units = QStringLiteral("abcdeé ÉßΣσЁё\n😀東");
    QRandomGenerator rng(7);
    auto randomText = [&](int length) { return randomUnits(rng, units, length); };
    QList<Note> notes;
    for (int i = 0; i < 40; ++i)
        notes.append({QStringLiteral("t%1").arg(i), randomText(int(rng.bounded(400)))});
    // A long run of one letter: the place found moves on a keystroke at a time.
    notes.append({QStringLiteral("long"), QString(300, u'a') + QStringLiteral("ab") + QString(100, u'a')});
    for (const bool accents : {false, true}) {
        Fixture f(notes);
        f.buildIndex({true, accents});
        auto check = [&](const QString &text) {
            if (text.isEmpty())
                return; // the whole group, not a search
            std::vector<quint32> expected;
            const QByteArray needle = foldForSearch(text, accents);
            for (qsizetype p = 0; p < notes.size(); ++p)
                if (foldForSearch(notes[p].title, accents).contains(needle)
                    || foldForSearch(notes[p].body, accents).contains(needle))
                    expected.push_back(quint32(p));
            f.notebook.search(text);
            QVERIFY2(f.notebook.shown().hits == expected,
                     qPrintable(QStringLiteral("accents %1, text [%2]").arg(accents).arg(text)));
        };
        for (int round = 0; round < 40; ++round) {
            QString typed;
            const int length = 1 + int(rng.bounded(6));
            const QString word = round % 5 == 0 ? QStringLiteral("aaab") : randomText(length);
            for (const QChar c : word) {
                typed += c;
                if (typed.back().isHighSurrogate())
                    continue;
                check(typed);
            }
            while (typed.size() > 1) {
                typed.chop(typed.back().isLowSurrogate() ? 2 : 1);
                check(typed);
            }
            // Pasted before and after what stands in the box.
            check(randomText(1) + typed + randomText(1));
        }
        if (QTest::currentTestFailed())
            return;
    }
}

// A note file's bytes are folded without their text in UTF-16 on the way:
// the same bytes as folding the text the store reads from them, for
// well-formed and broken UTF-8, line breaks of every kind and marks at the
// start; a title's bytes as the note index reads them.
void TestTextSearch::foldsFileBytesAsTheirText()
{
    const QList<QByteArray> pieces{
        "a", "Z", " ", "\r", "\n", "\r\n", "\xEF\xBB\xBF", "\xC3\xA9" /* é */, "\xC3\x9F" /* ß */,
        "\xC4\xB1" /* dotless i */, "\xE2\x84\xAA" /* Kelvin */, "\xEF\xAC\x81" /* fi ligature */,
        "\xCE\xA3", "\xE6\x9D\xB1", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xEF\xBF\xBD",
        // Not well-formed: a lone continuation, a cut sequence, a too long
        // form, half a surrogate pair, beyond U+10FFFF, bytes UTF-8 never has.
        "\x80", "\xC3", "\xE6\x9D", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xF8", "\xFF"};
    QRandomGenerator rng(11);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int count = int(rng.bounded(8));
        for (int i = 0; i < count; ++i)
            bytes += pieces[rng.bounded(int(pieces.size()))];
        for (const bool accents : {false, true}) {
            const QByteArray text = foldForSearch(noteTextFromBytes(bytes), accents);
            QByteArray got = "kept";
            appendFoldedNote(got, bytes, accents);
            QVERIFY2(got == "kept" + text, bytes.toHex(' ').constData());
            // A title: no line breaks of its own, read by the index's rule.
            if (bytes.contains('\r') || bytes.contains('\n'))
                continue;
            QByteArray title = "kept";
            if (appendFoldedUtf8(title, bytes, accents, false))
                QVERIFY2(title == "kept" + foldForSearch(textOfUtf8(bytes), accents), bytes.toHex(' ').constData());
            else
                QVERIFY2(title == "kept", bytes.toHex(' ').constData());
        }
    }
}

// Our own saves are found on the next keystroke; deleted and moved notes
// are no longer found.
void TestTextSearch::followsTheNotebooksCommands()
{
    Fixture f({{"one", "apple"}, {"two", "banana"}, {"three", "cherry"}});
    f.buildIndex({true, false});
    QCOMPARE(f.search("banana"), QStringList{"two"});

    NoteDraft draft;
    draft.id = "2";
    draft.position = 1;
    draft.title = "two";
    draft.body = "kiwi";
    draft.ifChanged = ChangedNote::Overwrite;
    QVERIFY(f.notebook.saveNote(draft).succeeded());
    QCOMPARE(f.search("kiwi"), QStringList{"two"});
    QCOMPARE(f.search("banana"), QStringList{});

    NoteDraft added;
    added.title = "four";
    added.body = "dragonfruit";
    QVERIFY(f.notebook.saveNote(added).succeeded());
    QCOMPARE(f.search("dragon"), QStringList{"four"});

    QVERIFY(f.notebook.deleteNotes({0}).succeeded()); // "one"
    QCOMPARE(f.search("apple"), QStringList{});
    QVERIFY(f.notebook.bodyIndex());
    QVERIFY(!f.notebook.bodyIndex()->contains("1"));

    QVERIFY(f.notebook.moveNotes({f.notebook.notes().positionOfId(u"3")}, 1).succeeded()); // "three" to Other
    QCOMPARE(f.search("cherry"), QStringList{});
    QCOMPARE(f.search("i"), (QStringList{"four", "two"}));
}

// Another program's change to a note file, a new note it added, a file it
// removed: seen by the check against the folder.
void TestTextSearch::followsAnotherProgram()
{
    Fixture f({{"one", "apple"}, {"two", "banana"}, {"three", "cherry"}});
    f.buildIndex({true, false});

    // Rewritten in place, same size: the times (or the file) tell.
    f.dir.write("Notes/Default/1", "grape");
    // Replaced by a rename.
    f.dir.write("Notes/Default/2.new", "mango and melon");
    QVERIFY(QFile::remove(f.dir.path("Notes/Default/2")));
    QVERIFY(QFile::rename(f.dir.path("Notes/Default/2.new"), f.dir.path("Notes/Default/2")));
    // Removed.
    QVERIFY(QFile::remove(f.dir.path("Notes/Default/3")));
    // A note added to the index and its file.
    f.dir.write("Notes/Default/4", "papaya");
    f.dir.write("Notes/Default/Index.txt", "1:one\r\n2:two\r\n3:three\r\n4:four\r\n");
    f.notebook.loadNotes();

    f.catchUp();
    QCOMPARE(f.search("grape"), QStringList{"one"});
    QCOMPARE(f.search("apple"), QStringList{});
    QCOMPARE(f.search("melon"), QStringList{"two"});
    QCOMPARE(f.search("cherry"), QStringList{});
    QCOMPARE(f.search("papaya"), QStringList{"four"});

    // A check that finds nothing changed reads nothing.
    {
        test::FailingFiles failing;
        failing.fail(FileOperation::Read, "Notes/Default/1");
        BodyIndex *index = f.notebook.bodyIndex();
        const BodyIndex::Changes none =
            BodyIndex::check(f.notebook.store(), "Default", f.notebook.notes(), index->marks(), false);
        QVERIFY(none.isEmpty());
        QVERIFY(failing.failed().isEmpty());
    }
    // A file that comes back is read again.
    f.dir.write("Notes/Default/3", "cherry again");
    f.catchUp();
    QCOMPARE(f.search("again"), QStringList{"three"});
}

// A group large enough to be read in many runs on several threads: every
// note's text lands with its own note, missing and unreadable files are
// skipped wherever they stand, and a check finds exactly the files changed
// since, in whichever run they fall.
void TestTextSearch::readsManyNotesOnSeveralThreads()
{
    QList<Note> notes;
    for (int i = 0; i < 1500; ++i) {
        QString body = QStringLiteral("body of %1 tag%2").arg(i).arg(i % 7);
        if (i % 97 == 0)
            body = QString(); // no file
        notes.append({QStringLiteral("n%1").arg(i), body});
    }
    Fixture f(notes);
    test::FailingFiles failing;
    QList<qsizetype> unreadable{3, 700, 1499}; // positions
    for (const qsizetype p : unreadable)
        failing.fail(FileOperation::Read, QStringLiteral("Notes/Default/%1").arg(p + 1));
    f.buildIndex({true, false});
    QCOMPARE(failing.failed().size(), 3);

    auto expect = [&](const QString &word) {
        std::vector<quint32> hits;
        const QString needle = upperEachUnit(word);
        for (qsizetype p = 0; p < notes.size(); ++p) {
            if (upperEachUnit(notes[p].title).contains(needle)
                || (!unreadable.contains(p) && upperEachUnit(notes[p].body).contains(needle)))
                hits.push_back(quint32(p));
        }
        return hits;
    };
    for (const QString &word : {QStringLiteral("body of"), QStringLiteral("tag3"), QStringLiteral("of 1234 "), QStringLiteral("of 3 "),
                                QStringLiteral("body of 700"), QStringLiteral("body of 1499")}) {
        f.notebook.search(word);
        QVERIFY2(f.notebook.shown().hits == expect(word), qPrintable(word));
    }

    // Files changed in several runs, one removed, one come back readable.
    for (const int changed : {0, 255, 256, 257, 999, 1498}) {
        notes[changed].body = QStringLiteral("changed %1").arg(changed);
        f.dir.write(QStringLiteral("Notes/Default/%1").arg(changed + 1), notes[changed].body.toUtf8());
    }
    QVERIFY(QFile::remove(f.dir.path("Notes/Default/501")));
    notes[500].body = QString();
    failing.clear();
    f.dir.write("Notes/Default/701", "readable now");
    notes[700].body = QStringLiteral("readable now");
    unreadable.removeOne(700); // the others stay unread until their files change
    BodyIndex *index = f.notebook.bodyIndex();
    const BodyIndex::Changes changes =
        BodyIndex::check(f.notebook.store(), index->group(), f.notebook.notes(), index->marks(), false);
    QStringList read;
    for (const BodyIndex::Change &c : changes.put)
        read << c.id;
    QCOMPARE(read, (QStringList{"1", "256", "257", "258", "501", "701", "1000", "1499"}));
    index->apply(changes);
    for (const QString &word : {QStringLiteral("o"), QStringLiteral("changed"), QStringLiteral("body of 500 "),
                                QStringLiteral("readable")}) {
        f.notebook.search(word);
        QVERIFY2(f.notebook.shown().hits == expect(word), qPrintable(word));
    }
}

// A group whose text is large enough to be searched on several threads,
// from nothing and from the last keystroke's many hits: typed, deleted and
// pasted texts against the obvious search of each body. (Held in memory
// only: twenty thousand files would take long to write on some systems.)
void TestTextSearch::largeGroupAgreesWithPlainSearch()
{
    const QStringList words{"alpha", "beta", "gamma", "delta", "été", "Straße", "κόσμε", "東京", "x", "😀"};
    QRandomGenerator rng(5);
    NoteIndex notes;
    BodyIndex index(QStringLiteral("Default"), false);
    std::vector<QByteArray> folded;
    FileMark mark;
    mark.size = 1;
    while (notes.size() < 30000) {
        QString body;
        while (body.size() < 430)
            body += words[rng.bounded(int(words.size()))] + (rng.bounded(9) == 0 ? u'\n' : u' ');
        // In seven notes of ten: hits that are narrowed rather than
        // searched for again in every note.
        if (rng.bounded(10) < 7)
            body += QStringLiteral(" omega") + QString::number(rng.bounded(10));
        const QString id = QString::number(notes.size() + 1);
        notes.append(id, QStringLiteral("n"));
        index.put(id, body, mark);
        folded.push_back(foldForSearch(body, false));
    }
    QVERIFY(index.textBytes() > 8 << 20); // more than one thread scans it
    size_t found = 0;
    auto check = [&](const QString &text) {
        const QByteArray needle = foldForSearch(text, false);
        std::vector<quint32> expected;
        for (size_t p = 0; p < folded.size(); ++p)
            if (folded[p].contains(needle))
                expected.push_back(quint32(p));
        std::vector<quint32> hits;
        index.search(notes, text, hits);
        found = expected.size();
        QVERIFY2(hits == expected, qPrintable(text));
    };
    // "a" and "a " stand in nearly every note: the next keystrokes look at
    // every note again. "o" stands in 21,000 of 30,000: the next
    // keystrokes narrow its hits, on several threads. Typed twice: as the
    // hits come into fresh memory, and into the memory a build takes
    // beforehand and each search hands on to the next.
    for (const bool reserved : {false, true}) {
        if (reserved) {
            index.forgetSearches();
            index.reserveHits();
        }
        check("a");
        QVERIFY(found > 20000);
        for (const QString &text : {"a ", "a g", "a ga", "a gam", "a ga", "a g", "a ", "a"})
            check(text);
        for (const QString &text : {"é", "ét", "été", "été s", "été st", "été str", "été straße", "TÉ STR"})
            check(text);
        check(QStringLiteral("ta x δ")); // nowhere
        check(QStringLiteral("東京 😀"));
        check("o");
        QVERIFY(found > 20000 && found < 22500);
        for (const QString &text : {"om", "omega", "omega1", "omega", "omeg", "MEGA", "mega1", "o"})
            check(text);
        // Needles whose last byte is also one of their rarest.
        for (const QString &text : {"x", "xx", "a x", "x a", "ta x", "lta x"})
            check(text);
        if (QTest::currentTestFailed())
            return;
    }
}

// A save between two keystrokes: the second keystroke, which narrows the
// first one's hits, still finds the saved note.
void TestTextSearch::narrowingSeesSaves()
{
    Fixture f({{"one", "apple"}, {"two", "banana"}});
    f.buildIndex({true, false});
    QCOMPARE(f.search("c"), QStringList{});
    NoteDraft draft;
    draft.id = "1";
    draft.position = 0;
    draft.title = "one";
    draft.body = "coconut";
    draft.ifChanged = ChangedNote::Overwrite;
    QVERIFY(f.notebook.saveNote(draft).succeeded());
    QCOMPARE(f.search("co"), QStringList{"one"});
    // Another group, or other options: the index is not used for them.
    f.notebook.setSearchOptions({true, true});
    QVERIFY(!f.notebook.bodyIndex());
    QCOMPARE(f.search("coco"), QStringList{});
}

// The search a worker prepares with the text (titles folded, memory
// taken) for the notes as they were: a title saved before it is handed
// over is found by its new text, not the old.
void TestTextSearch::preparedSearchSeesLaterChanges()
{
    Fixture f({{"Café", "apple"}, {"two", "banana"}});
    f.notebook.setSearchOptions({true, true});
    const NoteIndex asRead = f.notebook.notes();
    BodyIndex built = BodyIndex::build(f.notebook.store(), f.notebook.activeGroupName(), asRead, true);
    NoteSearch prepared;
    prepared.reserveHits(asRead, {true, true});

    NoteDraft draft;
    draft.id = "1";
    draft.position = 0;
    draft.title = "Crème";
    draft.body = "cherry";
    draft.ifChanged = ChangedNote::Overwrite;
    QVERIFY(f.notebook.saveNote(draft).succeeded());
    f.notebook.setBodyIndex(std::move(built), std::move(prepared));
    QVERIFY(f.notebook.bodyIndex());
    QCOMPARE(f.search("creme"), QStringList{"Crème"});
    QCOMPARE(f.search("cafe"), QStringList{});
    QCOMPARE(f.search("banana"), QStringList{"two"});
}

// Off by default; written on its own, every other byte of the file kept.
void TestTextSearch::optionsInTheSettingsFile()
{
    test::TempStore dir;
    const QByteArray before = "; my settings\r\n[General]\r\nDefaultDir=Notes\\\r\nUnknown = kept \r\n\r\n[Editor]\r\n"
                              "AutoSave=1\r\n";
    dir.write("Quillbox.ini", before);
    {
        const IniFile ini(dir.settingsPath());
        QCOMPARE(readSearchOptions(ini), SearchOptions{});
    }
    {
        IniFile ini(dir.settingsPath());
        writeSearchOptions(ini, {true, true});
        ini.save();
    }
    const QByteArray after = dir.read("Quillbox.ini");
    QCOMPARE(after, QByteArray("; my settings\r\n[General]\r\nDefaultDir=Notes\\\r\nUnknown = kept \r\n"
                               "SearchText=1\r\nSearchIgnoresAccents=1\r\n\r\n[Editor]\r\nAutoSave=1\r\n"));
    const IniFile ini(dir.settingsPath());
    QCOMPARE(readSearchOptions(ini), (SearchOptions{true, true}));
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
