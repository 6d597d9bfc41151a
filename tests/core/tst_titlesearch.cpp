// SPDX-License-Identifier: GPL-3.0-or-later
// The title search of the note list: each title unit and each unit of the
// text upper-cased on its own (the simple one-to-one mapping), then a plain
// substring test; spaces count and nothing is trimmed. The search that
// narrows the previous hits must give exactly what a search of every title
// gives.

#include "titlesearch.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qb;

namespace {

// The search written the obvious way, unit by unit.
QString upperEachUnit(QStringView text)
{
    QString out;
    for (const QChar c : text)
        out += QChar(QChar::toUpper(c.unicode()));
    return out;
}

std::vector<quint32> expectedHits(const NoteIndex &notes, QStringView text)
{
    std::vector<quint32> hits;
    if (text.isEmpty())
        return hits;
    const QString needle = upperEachUnit(text);
    for (qsizetype i = 0; i < notes.size(); ++i)
        if (upperEachUnit(notes.title(i)).contains(needle))
            hits.push_back(quint32(i));
    return hits;
}

NoteIndex indexOf(const QStringList &titles)
{
    NoteIndex notes;
    for (qsizetype i = 0; i < titles.size(); ++i)
        notes.append(QString::number(i + 1), titles[i]);
    return notes;
}

// Units that make folding hard: letters whose upper case is ASCII (dotless
// i, long s), letters without a one-unit upper case (sharp s), Greek sigmas,
// accented letters, both halves of surrogate pairs, spaces.
const QString TrickyUnits = QStringLiteral("aAbBiIsSkK ") + QChar(0x0131) + QChar(0x0130) + QChar(0x017F) + QChar(0x00DF)
    + QChar(0x1E9E) + QChar(0x03A3) + QChar(0x03C3) + QChar(0x03C2) + QChar(0x00E9) + QChar(0x00C9) + QChar(0x212A)
    + QChar(0xD801) + QChar(0xDC00) + QChar(0xDC28) + QChar(0xD83D) + QChar(0xDCDD) + QChar(0x00A0);

QString randomText(QRandomGenerator &rng, int maxLength)
{
    const int length = int(rng.bounded(maxLength + 1));
    QString s;
    for (int i = 0; i < length; ++i)
        s += TrickyUnits[int(rng.bounded(int(TrickyUnits.size())))];
    return s;
}

} // namespace

class TestTitleSearch : public QObject {
    Q_OBJECT
private slots:
    void hits_data();
    void hits();
    void agreesWithUnitByUnit_data();
    void agreesWithUnitByUnit();
    void keystrokes_data();
    void keystrokes();
    void narrowingSeesChanges();
};

// Titles with the positions a text finds, written out.
void TestTitleSearch::hits_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("hits");
    const QStringList ascii{"Shopping List", "list", "LISTS", "lis t", "Checklist for the trip to the coast"};
    QTest::newRow("ascii, any case") << ascii << "LiSt" << QList<quint32>{0, 1, 2, 4};
    QTest::newRow("space counts") << ascii << "s t" << QList<quint32>{3};
    QTest::newRow("leading space not trimmed") << ascii << " list" << QList<quint32>{0};
    QTest::newRow("trailing space not trimmed") << QStringList{"note ", "note", " note"} << "note " << QList<quint32>{0};
    QTest::newRow("only a space") << QStringList{"a b", "ab", " "} << " " << QList<quint32>{0, 2};
    QTest::newRow("text longer than title") << QStringList{"ab", "abc"} << "abc" << QList<quint32>{1};
    QTest::newRow("whole title") << QStringList{"Abc", "xabcx"} << "aBC" << QList<quint32>{0, 1};
    QTest::newRow("umlauts") << QStringList{"Ärger im Büro", "arger"} << "äRGER" << QList<quint32>{0};
    QTest::newRow("greek, final sigma is its own letter")
        << QStringList{"Σημειώσεις", "ΣΗΜΕΙΩΣΕΙΣ"} << "σεις" << QList<quint32>{0, 1};
    QTest::newRow("final sigma upper-cases to sigma")
        << QStringList{"ΣΗΜΕΙΩΣΕΙΣ"} << QString(QChar(0x03C2)) << QList<quint32>{0};
    QTest::newRow("dotless i is an I") << QStringList{"ışık", "Işık", "isik", "İsik"} << "i" << QList<quint32>{0, 1, 2, 3};
    QTest::newRow("dotted capital I stays apart") << QStringList{"İsik", "isik"} << "İ" << QList<quint32>{0};
    QTest::newRow("long s is an S") << QStringList{"Meſſe", "Messe", "MESSE"} << "ess" << QList<quint32>{0, 1, 2};
    QTest::newRow("sharp s stays one unit") << QStringList{"straße", "STRASSE"} << "STRASSE" << QList<quint32>{1};
    QTest::newRow("sharp s matches itself only") << QStringList{"straße", "STRASSE"} << "ß" << QList<quint32>{0};
    QTest::newRow("accent must match") << QStringList{"cafe", "CAFÉ", "café"} << "CAFÉ" << QList<quint32>{1, 2};
    QTest::newRow("kelvin sign is not k") << QStringList{"5 \u212A", "5 k"} << "k" << QList<quint32>{1};
    const QString memo = QString::fromUtf8("\xF0\x9F\x93\x9D"); // U+1F4DD, a surrogate pair
    QTest::newRow("surrogate pair") << QStringList{"a" + memo + "b", "ab"} << memo + "B" << QList<quint32>{0};
    QTest::newRow("lone high surrogate unit") << QStringList{memo, "x"} << QString(memo[0]) << QList<quint32>{0};
    QTest::newRow("lone low surrogate unit") << QStringList{memo, "x"} << QString(memo[1]) << QList<quint32>{0};
    // Deseret has case in Unicode, but its letters are pairs of units: one
    // unit at a time they have no upper case, and the search keeps them apart.
    const QString deseretCapital = QString::fromUcs4(U"\U00010400");
    const QString deseretSmall = QString::fromUcs4(U"\U00010428");
    QTest::newRow("letters beyond one unit fold no case")
        << QStringList{deseretCapital, deseretSmall} << deseretSmall << QList<quint32>{1};
    // Matches before, inside and after the first eight units a search looks
    // at together, and a match that starts in one group of eight and ends in the next.
    const QStringList positions{"xxxxxxxxxxxxxxxxxxxxab", "abxxxxxxxxxxxxxxxxxxxx", "xxxxxxxabxxxxxxxxxxxxx",
                                "xxxxxxxxabxxxxxxxxxxxx", "xxxxxxxxxxxxxxxaBxxxxx", "xxxxxxxxxxxxxxxxxxxxxa"};
    QTest::newRow("anywhere in a long title") << positions << "AB" << QList<quint32>{0, 1, 2, 3, 4};
    QTest::newRow("first unit often, text never")
        << QStringList{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaaaaaaaaaa"} << "aab"
        << QList<quint32>{0};
    QTest::newRow("letter of two bytes late in a long title")
        << QStringList{"xxxxxxxxxxxxxxxxxxxxxxxÄrger", "xxxxxxxxxxxxxxxxxxxxxxxarger", "äRGER"} << "äRGER"
        << QList<quint32>{0, 2};
    QTest::newRow("three-byte letters across sixteen bytes")
        << QStringList{"xxxxxxxxxxxxxxΣημειώσεις", "xxxxxxxxxxxxxxΣημειωσεις"} << "ΗΜΕΙΏΣ" << QList<quint32>{0};
    QTest::newRow("mark at the start of a title is text")
        << QStringList{QStringLiteral("\uFEFFnote"), "note"} << QStringLiteral("\uFEFFN") << QList<quint32>{0};
    // Titles of 64 KiB and more: found by their ends, and read no further.
    // A title's bytes are followed by the next entry's id, here "2".
    const QString x(65534, u'x');
    QTest::newRow("text at the end of titles of about 64 KiB and longer")
        << QStringList{x.first(65533) + "ab", x + "ab", x + "xab", x + QString(100000, u'x') + "ab", "ab" + x}
        << "AB" << QList<quint32>{0, 1, 2, 3, 4};
    QTest::newRow("titles of 64 KiB end where they end")
        << QStringList{x + "xa", x + "a", "b"} << "a2" << QList<quint32>{};
    QTest::newRow("empty title") << QStringList{"", "a"} << "a" << QList<quint32>{1};
    QTest::newRow("empty text") << QStringList{"", "a"} << "" << QList<quint32>{};
}

void TestTitleSearch::hits()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, text);
    QFETCH(QList<quint32>, hits);
    const NoteIndex notes = indexOf(titles);
    const std::vector<quint32> want(hits.begin(), hits.end());
    QCOMPARE(searchTitles(notes, text), want);
    QCOMPARE(expectedHits(notes, text), want);
    TitleSearch search;
    QCOMPARE(search.run(notes, text), want);
}

// Random titles and texts made of the hard units, compared with the search
// written unit by unit; the large list is searched on several threads.
void TestTitleSearch::agreesWithUnitByUnit_data()
{
    QTest::addColumn<int>("titleCount");
    QTest::addColumn<int>("maxTitleLength");
    QTest::newRow("few long titles") << 300 << 120;
    QTest::newRow("many short titles, searched in parallel") << 120000 << 24;
}

void TestTitleSearch::agreesWithUnitByUnit()
{
    QFETCH(int, titleCount);
    QFETCH(int, maxTitleLength);
    QRandomGenerator rng(4711);
    QStringList titles;
    for (int i = 0; i < titleCount; ++i)
        titles << randomText(rng, maxTitleLength);
    const NoteIndex notes = indexOf(titles);
    for (int round = 0; round < 40; ++round) {
        QString text = randomText(rng, 3);
        if (round % 2) { // a piece of a title: surely some hits
            const QString &t = titles[int(rng.bounded(titleCount))];
            const qsizetype from = t.isEmpty() ? 0 : rng.bounded(int(t.size()));
            text = t.mid(from, 1 + rng.bounded(4));
        }
        QCOMPARE(searchTitles(notes, text), expectedHits(notes, text));
    }
}

// Keystroke after keystroke, whether the text grows, shrinks or changes.
void TestTitleSearch::keystrokes_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("typing") << QStringList{"s", "se", "sei", "seis"};
    QTest::newRow("typing, then backspace") << QStringList{"i", "is", "isi", "is", "i", ""};
    QTest::newRow("text grows in front") << QStringList{"s", "ıs", " ıs"};
    QTest::newRow("case changes") << QStringList{"S", "Se", "SE", "sE"};
    QTest::newRow("replaced") << QStringList{"ab", "ba", "ab"};
    QTest::newRow("through an empty box") << QStringList{"a", "", "ab"};
    QTest::newRow("to no hits and back") << QStringList{"x", "xq", "xqz", "x"};
}

void TestTitleSearch::keystrokes()
{
    QFETCH(QStringList, texts);
    const NoteIndex notes = indexOf({"Σημειώσεις", "ışık ist", "Meſſe", "sie", "Isis", "ba ab", "SEIS ", "x", "", "sei"});
    TitleSearch search;
    for (const QString &text : texts)
        QCOMPARE(search.run(notes, text), expectedHits(notes, text));

    // As the notebook runs it: into the same vector, which holds the
    // previous hits when the next keystroke comes.
    TitleSearch reusing;
    std::vector<quint32> shown{7, 8, 9};
    for (const QString &text : texts) {
        reusing.run(notes, text, shown);
        QCOMPARE(shown, expectedHits(notes, text));
    }
}

// A change of the list between two keystrokes: the next keystroke looks at
// every title again, also those that were no hit before.
void TestTitleSearch::narrowingSeesChanges()
{
    NoteIndex notes = indexOf({"alpha", "beta", "gamma"});
    TitleSearch search;
    QCOMPARE(search.run(notes, u"a"), (std::vector<quint32>{0, 1, 2}));
    QCOMPARE(search.run(notes, u"al"), (std::vector<quint32>{0}));

    notes.setTitle(1, u"alps"); // longer: stored anew
    QCOMPARE(search.run(notes, u"alp"), (std::vector<quint32>{0, 1}));
    notes.setTitle(2, u"alp"); // fits in place
    QCOMPARE(search.run(notes, u"alp"), (std::vector<quint32>{0, 1, 2}));
    notes.append(u"4", u"ALPINE");
    QCOMPARE(search.run(notes, u"alpi"), (std::vector<quint32>{3}));
    notes.removePositions({0});
    QCOMPARE(search.run(notes, u"alpin"), (std::vector<quint32>{2}));

    // Another list as big as the first, read anew.
    NoteIndex other = indexOf({"x", "y", "alpine"});
    QCOMPARE(search.run(other, u"alpine"), (std::vector<quint32>{2}));

    // A copy is the same list until it changes.
    NoteIndex copy = other;
    QCOMPARE(search.run(copy, u"alpine"), (std::vector<quint32>{2}));
    copy.setTitle(0, u"Alpine");
    QCOMPARE(search.run(copy, u"alpine"), (std::vector<quint32>{0, 2}));

    search.forget();
    QCOMPARE(search.run(notes, u"p"), expectedHits(notes, u"p"));
}

QTEST_GUILESS_MAIN(TestTitleSearch)
#include "tst_titlesearch.moc"
