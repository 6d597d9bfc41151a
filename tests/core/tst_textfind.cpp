// SPDX-License-Identifier: GPL-3.0-or-later
// The find dialog's search, without any widget.

#include "textfind.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qb;

namespace {

// The search as the editor's text control defines it: one range search
// returns the first match lying wholly inside [from, from + length).
bool wordCharacter(QChar c)
{
    // Word characters are letters, digits of any script, combining marks and connector punctuation
    // such as the underscore. Each UTF-16 unit is judged alone, so a surrogate half counts as a
    // non-word character.
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
}

bool boundary(QStringView text, qsizetype p)
{
    // A position is a word boundary at either end of the text, or wherever the characters on its
    // two sides are not both word characters. In "x1 x", position 2 (between '1' and the space) is
    // a boundary, but position 1 is not.
    return p == 0 || p == text.size() || !(wordCharacter(text[p - 1]) && wordCharacter(text[p]));
}

qsizetype rangeSearch(QStringView text, QStringView what, qsizetype from, qsizetype length, const FindOptions &o)
{
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The loop stops once a match starting at p would run past from + length, so a window shorter
    // than what yields -1 without any comparison. The whole-word test still reads characters
    // outside the window, because boundary looks at the whole text.
    for (qsizetype p = from; p + what.size() <= from + length; ++p) {
        if (text.sliced(p, what.size()).compare(what, cs) != 0)
            continue;
        if (!o.wholeWord || (boundary(text, p) && boundary(text, p + what.size())))
            return p;
    }
    return -1;
}

// Up: a window that ends at the selection start and grows one character to
// the left per step; down: one range from the selection end.
qsizetype windowSearch(QStringView text, QStringView what, qsizetype selStart, qsizetype selLength,
                       const FindOptions &o)
{
    // An empty find text finds nothing, in either direction.
    if (what.isEmpty())
        return -1;
    if (o.down) {
        // Without a selection a down search starts at the beginning of the text, not at the caret.
        // With a selection it starts just past it: selection 5+4 starts at 9.
        const qsizetype start = selLength > 0 ? selStart + selLength : 0;
        return rangeSearch(text, what, start, text.size() - start, o);
    }
    // Up ignores selLength, and each window is [s, selStart). Positions right of s were already
    // tried with the same end, so the only new candidate per step is s itself. The first hit is
    // therefore the rightmost match ending at or before selStart. For "aaaa", "aa" and caret 3,
    // the windows at s=3 and s=2 are too narrow, and s=1 with n=2 finds 1.
    for (qsizetype s = selStart, n = 0; s >= 0; --s, ++n) {
        const qsizetype found = rangeSearch(text, what, s, n, o);
        if (found >= 0)
            return found;
    }
    return -1;
}

QString randomText(QRandomGenerator &rng, QStringView alphabet, qsizetype length)
{
    QString s;
    for (qsizetype i = 0; i < length; ++i)
        s.append(alphabet[rng.bounded(int(alphabet.size()))]);
    return s;
}

} // namespace

class TestTextFind : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void sameMatchAsWindowSearch();
    void upAcrossLongDistances_data();
    void upAcrossLongDistances();
    void repeatedFindNextWalksTheMatches_data();
    void repeatedFindNextWalksTheMatches();
};

void TestTextFind::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("expected");

    //                       0    5    10   15    21    27
    const QString words = QStringLiteral("Word word WORD words sword word");
    const QString w = QStringLiteral("word");
    // Direction x match case x whole word x selection.
    struct Row { const char *name; int selStart, selLength; bool down, matchCase, wholeWord; int expected; };
    // Trace for the fifth-to-eighth rows: selection 5+4 starts the search at 9. With match case it
    // skips "WORD" at 10 and finds "word" inside "words" at 15. With whole word as well, 15 and 22
    // both touch an 's', so 27 is found.
    const Row rows[] = {
        {"down, caret inside, no selection: from the start", 12, 0, true, false, false, 0},
        {"down, match case, no selection", 12, 0, true, true, false, 5},
        {"down, whole word, no selection", 12, 0, true, false, true, 0},
        {"down, match case and whole word, no selection", 12, 0, true, true, true, 5},
        {"down, after the selection", 5, 4, true, false, false, 10},
        {"down, match case, after the selection", 5, 4, true, true, false, 15},
        {"down, whole word, after the selection", 5, 4, true, false, true, 10},
        {"down, match case and whole word, after the selection", 5, 4, true, true, true, 27},
        {"up from the end", 31, 0, false, false, false, 27},
        {"up from after 'sword'", 26, 0, false, false, false, 22},
        {"up from after 'sword', match case", 26, 0, false, true, false, 22},
        {"up from after 'sword', whole word", 26, 0, false, false, true, 10},
        {"up from after 'sword', match case and whole word", 26, 0, false, true, true, 5},
        {"up before the selection", 10, 4, false, false, false, 5},
        {"up before the selection, match case", 15, 5, false, true, false, 5},
        {"up before the selection, whole word", 21, 5, false, false, true, 10},
        {"up before the selection, match case and whole word", 21, 5, false, true, true, 5},
        {"up, inside 'words', whole word", 19, 0, false, false, true, 10},
    };
    // Every row searches the same text for "word", so only the selection and the options vary.
    for (const Row &r : rows)
        QTest::newRow(r.name) << words << w << r.selStart << r.selLength << r.down << r.matchCase << r.wholeWord
                              << r.expected;

    QTest::newRow("capitals do not find small letters with match case, down")
        << QStringLiteral("a word") << QStringLiteral("WORD") << 0 << 0 << true << true << false << -1;
    QTest::newRow("capitals do not find small letters with match case, up")
        << QStringLiteral("a word") << QStringLiteral("WORD") << 6 << 0 << false << true << false << -1;
    QTest::newRow("capitals find small letters without match case")
        << QStringLiteral("a word") << QStringLiteral("WORD") << 6 << 0 << false << false << false << 2;
    QTest::newRow("whole word skips the beginning of a longer word, down")
        << QStringLiteral("category cat") << QStringLiteral("cat") << 0 << 0 << true << false << true << 9;
    QTest::newRow("whole word skips the beginning of a longer word, up")
        << QStringLiteral("category cat") << QStringLiteral("cat") << 8 << 0 << false << false << true << -1;
    QTest::newRow("up with the caret at the beginning")
        << QStringLiteral("word") << QStringLiteral("word") << 0 << 0 << false << false << false << -1;
    QTest::newRow("up, caret right after the first of two copies")
        << QStringLiteral("abcabc") << QStringLiteral("abc") << 3 << 0 << false << false << false << 0;
    // Caret 4 leaves [0, 4). The copy at 3 would end at 6, past the caret, so the copy at 0 is
    // returned.
    QTest::newRow("up, caret inside the second copy: never the overlapping one")
        << QStringLiteral("abcabc") << QStringLiteral("abc") << 4 << 0 << false << false << false << 0;
    QTest::newRow("up, caret at the end")
        << QStringLiteral("abcabc") << QStringLiteral("abc") << 6 << 0 << false << false << false << 3;
    QTest::newRow("up, overlapping copies: the latest that ends in time")
        << QStringLiteral("aaaa") << QStringLiteral("aa") << 3 << 0 << false << false << false << 1;
    // Selection 0+2 starts the search at 2, so the overlapping copy at 1 is never tried.
    QTest::newRow("down, overlapping copies after a selection")
        << QStringLiteral("aaaa") << QStringLiteral("aa") << 0 << 2 << true << false << false << 2;
    QTest::newRow("empty find text")
        << QStringLiteral("abc") << QString() << 0 << 0 << true << false << false << -1;
    QTest::newRow("find text longer than the body")
        << QStringLiteral("ab") << QStringLiteral("abc") << 0 << 0 << true << false << false << -1;
    QTest::newRow("a line break counts as one character")
        << QStringLiteral("one\ntwo") << QStringLiteral("e\nt") << 0 << 0 << true << false << false << 2;
    QTest::newRow("whole word: punctuation ends a word")
        << QStringLiteral("(word)") << QStringLiteral("word") << 0 << 0 << true << false << true << 1;
    // 'ü' is a letter, so "über" at the start of "überall" is not a whole word. The one at 8 is
    // found going down, and going up from 7 nothing is.
    QTest::newRow("whole word: letters with accents belong to the word")
        << QStringLiteral("überall über") << QStringLiteral("über") << 0 << 0 << true << false << true << 8;
    QTest::newRow("whole word: letters with accents, up")
        << QStringLiteral("überall über") << QStringLiteral("über") << 7 << 0 << false << false << true << -1;
    QTest::newRow("whole word: Cyrillic")
        << QStringLiteral("словом слово") << QStringLiteral("слово") << 0 << 0 << true << false << true << 7;
    // Both copies of "λόγο" are followed by a letter, so no whole word precedes the caret at the
    // end.
    QTest::newRow("whole word: Greek, up")
        << QStringLiteral("λόγος λόγοι") << QStringLiteral("λόγο") << 11 << 0 << false << false << true << -1;
    QTest::newRow("whole word: digits belong to the word")
        << QStringLiteral("x1 x") << QStringLiteral("x") << 0 << 0 << true << false << true << 3;
    QTest::newRow("whole word: Arabic-Indic digits belong to the word")
        << QStringLiteral("x\u0661 x") << QStringLiteral("x") << 0 << 0 << true << false << true << 3;
    QTest::newRow("whole word: the underscore belongs to the word")
        << QStringLiteral("foo_bar foo") << QStringLiteral("foo") << 0 << 0 << true << false << true << 8;
    QTest::newRow("whole word: the underscore belongs to the word, up")
        << QStringLiteral("foo bar_foo") << QStringLiteral("foo") << 11 << 0 << false << false << true << 0;
    QTest::newRow("whole word: a vowel sign belongs to the word")
        << QStringLiteral("\u0915\u093F \u0915") << QStringLiteral("\u0915") << 0 << 0 << true << false << true << 3;
    // Each of these letters takes two UTF-16 units, so the copy after the space starts at 5, not
    // 3.
    QTest::newRow("whole word: a letter outside the basic plane belongs to the word")
        << QStringLiteral("\U0001D400\U0001D401 \U0001D400") << QStringLiteral("\U0001D400") << 0 << 0 << true << false
        << true << 5;
    QTest::newRow("whole word: a letter outside the basic plane, up")
        << QStringLiteral("\U0001D400 \U0001D401\U0001D400") << QStringLiteral("\U0001D400") << 7 << 0 << false
        << false << true << 0;
    QTest::newRow("whole word: CJK ideographs are letters")
        << QStringLiteral("東京都 東京") << QStringLiteral("東京") << 0 << 0 << true << false << true << 4;
    QTest::newRow("match case with accents")
        << QStringLiteral("ÜBER über") << QStringLiteral("über") << 0 << 0 << true << true << false << 5;
    QTest::newRow("no match case with accents")
        << QStringLiteral("ÜBER über") << QStringLiteral("über") << 0 << 0 << true << false << false << 0;
}

void TestTextFind::find()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(bool, down);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, expected);
    // Brace order is matchCase, wholeWord, down. The flag bits in sameMatchAsWindowSearch follow
    // the same order.
    const FindOptions o{matchCase, wholeWord, down};
    QCOMPARE(findInText(text, what, selStart, selLength, o), qsizetype(expected));
    // windowSearch judges each UTF-16 unit alone, and the high surrogate of the letters from
    // U+1D400 onward is not a letter. The reference would therefore see boundaries inside those
    // letters, so for those rows only findInText is checked.
    if (!text.contains(QChar(0xD835)))
        QCOMPARE(windowSearch(text, what, selStart, selLength, o), qsizetype(expected));
}

// Many small bodies against the one-window-per-character search itself.
void TestTextFind::sameMatchAsWindowSearch()
{
    // A fixed seed draws the same bodies on every run, so the text, selection and flags in a
    // failure message reproduce it.
    QRandomGenerator rng(4711);
    const QString alphabet = QStringLiteral("aAbB_ \u00e9\u00c9-\n");
    for (int round = 0; round < 400; ++round) {
        const QString text = randomText(rng, alphabet, rng.bounded(40));
        // Find texts use only the first six alphabet characters: letters of both cases, the
        // underscore and the space. Bodies also hold accented letters, the hyphen and a line
        // break.
        const QString what = randomText(rng, QStringView(alphabet).first(6), 1 + rng.bounded(3));
        for (int selStart = 0; selStart <= text.size(); ++selStart) {
            for (int selLength : {0, 1, 3}) {
                if (selStart + selLength > text.size())
                    continue;
                // Bit 0 is match case, bit 1 whole word and bit 2 down, so all eight combinations
                // run for every selection.
                for (int flags = 0; flags < 8; ++flags) {
                    const FindOptions o{bool(flags & 1), bool(flags & 2), bool(flags & 4)};
                    const qsizetype want = windowSearch(text, what, selStart, selLength, o);
                    const qsizetype got = findInText(text, what, selStart, selLength, o);
                    if (got != want)
                        QFAIL(qPrintable(QStringLiteral("text \"%1\" find \"%2\" selection %3+%4 flags %5: %6, expected %7")
                                             .arg(text, what)
                                             .arg(selStart)
                                             .arg(selLength)
                                             .arg(flags)
                                             .arg(got)
                                             .arg(want)));
                }
            }
        }
    }
}

// Up searches that cross the blocks in which the text before the caret is
// scanned.
void TestTextFind::upAcrossLongDistances_data()
{
    QTest::addColumn<int>("distance"); // from the match's end to the caret
    // The distances sit on both sides of multiples of 4096, plus a few far ones. This puts the
    // match's end just inside, exactly at, or just beyond such a step back from the caret.
    for (int d : {0, 1, 4094, 4095, 4096, 4097, 8191, 12286, 12287, 12288, 30000, 99999})
        QTest::newRow(qPrintable(QString::number(d))) << d;
}

void TestTextFind::upAcrossLongDistances()
{
    QFETCH(int, distance);
    const QString needle = QStringLiteral("needle");
    QString text(120000, u' ');
    const qsizetype caret = 110000;
    // Distance 0 makes the match end right at the caret: at = 110000 - 0 - 6 = 109994.
    const qsizetype at = caret - distance - needle.size();
    text.replace(at, needle.size(), needle);
    // A decoy that overlaps the caret and one far before the match.
    if (distance >= needle.size())
        text.replace(caret - 3, needle.size(), needle);
    // A copy far back at 10 must not win over the nearer one.
    text.replace(10, needle.size(), needle);
    // Spaces surround every copy, so whole word changes nothing here. The copy nearest before the
    // caret is expected, never the decoy that straddles it.
    QCOMPARE(findInText(text, needle, caret, 0, {false, true, false}), at);
    QCOMPARE(findInText(text, QStringLiteral("NEEDLE"), caret, 0, {false, false, false}), at);
    // A caret one unit before the match's end leaves it out, so the search has to reach back to
    // the copy at 10 across most of the text.
    QCOMPARE(findInText(text, needle, at + needle.size() - 1, 0, {false, false, false}), qsizetype(10));
}

void TestTextFind::repeatedFindNextWalksTheMatches_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("down") << true;
    QTest::newRow("up") << false;
}

void TestTextFind::repeatedFindNextWalksTheMatches()
{
    QFETCH(bool, down);
    const QString text = QStringLiteral("a-a-a");
    const FindOptions o{false, false, down};
    QList<qsizetype> seen;
    // Down starts with no selection, which searches from the beginning; up starts at the end of
    // the text.
    qsizetype selStart = down ? 0 : text.size();
    qsizetype selLength = 0;
    for (;;) {
        const qsizetype m = findInText(text, u"a", selStart, selLength, o);
        if (m < 0)
            break;
        seen.append(m);
        // The found match becomes a one-character selection, so the next down search resumes after
        // it and the next up search before it.
        selStart = m;
        selLength = 1;
        // Bounds the loop if a search keeps returning a match it already gave.
        QVERIFY(seen.size() <= 3);
    }
    QCOMPARE(seen, down ? QList<qsizetype>({0, 2, 4}) : QList<qsizetype>({4, 2, 0}));
}

// No application object is created, since the search needs no widget.
QTEST_APPLESS_MAIN(TestTextFind)
#include "tst_textfind.moc"
