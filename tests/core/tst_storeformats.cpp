// SPDX-License-Identifier: GPL-3.0-or-later
// The store's formats in memory: splitting index lines, reading and writing
// index and note file bytes, editing a note index, titles on one line, and
// note ids with the rule for new ones.

#include "fileaccess.h"
#include "fserror.h"
#include "noteids.h"
#include "noteindex.h"
#include "storeformats.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <numeric>

using namespace qb;

namespace {

// "id|title" per entry, so that a failed comparison shows the whole index.
QStringList entries(const NoteIndex &notes)
{
    QStringList out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << notes.id(i) + u'|' + notes.title(i);
    return out;
}

NoteIndex indexOf(const QStringList &idBarTitle)
{
    NoteIndex notes;
    for (const QString &e : idBarTitle) {
        const qsizetype bar = e.indexOf(u'|');
        notes.append(QStringView(e).first(bar), QStringView(e).sliced(bar + 1));
    }
    return notes;
}

// What a line of a note index holds: the id before its first ':' and the
// title after it; a line without ':' is all title.
QString idBarTitleOf(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return u'|' + line;
    return line.first(colon) + u'|' + line.sliced(colon + 1);
}

// The bytes the store writes for "id|title" entries.
QByteArray indexBytesOf(const QStringList &idBarTitle)
{
    QByteArray out;
    for (const QString &e : idBarTitle) {
        const qsizetype bar = e.indexOf(u'|');
        out += e.first(bar).toUtf8() + ':' + e.sliced(bar + 1).toUtf8() + "\r\n";
    }
    return out;
}

// The bytes a UTF-8 note index is written back as: its lines as they
// stand, well-formed or not, past the byte-order marks at its start, each
// ended by CR LF, a line without ':' given an empty id.
QByteArray linesAsTheyStand(QByteArray bytes)
{
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QByteArray out;
    for (const QString &line : splitLines(QString::fromLatin1(bytes)))
        out += (line.contains(u':') ? QByteArray() : QByteArray(":")) + line.toLatin1() + "\r\n";
    return out;
}

// Edits applied alike to a list and to a plain model of its entries.
using Edit = std::function<void(NoteIndex &, QStringList &)>;

Edit setTitleEdit(qsizetype i, const QString &title)
{
    return [=](NoteIndex &n, QStringList &m) {
        n.setTitle(i, title);
        m[i] = m[i].first(m[i].indexOf(u'|') + 1) + title;
    };
}

Edit appendEdit(const QString &id, const QString &title)
{
    return [=](NoteIndex &n, QStringList &m) {
        n.append(id, title);
        m << id + '|' + title;
    };
}

Edit removeEdit(const std::vector<qsizetype> &positions)
{
    return [=](NoteIndex &n, QStringList &m) {
        n.removePositions(positions);
        for (auto p = positions.rbegin(); p != positions.rend(); ++p)
            m.removeAt(*p);
    };
}

// The pieces that leave entries out hold the bytes of the list they are
// removed from: the first, the last, the first two, two apart, all of a
// short list.
void checkLeavingOut(const NoteIndex &notes, const char *what)
{
    const qsizetype n = notes.size();
    std::vector<std::vector<qsizetype>> cases{{}};
    if (n > 0)
        cases.insert(cases.end(), {{0}, {n - 1}});
    if (n > 1)
        cases.push_back({0, 1});
    if (n > 2)
        cases.push_back({1, n - 1});
    if (n <= 64) {
        cases.emplace_back(size_t(n));
        std::iota(cases.back().begin(), cases.back().end(), qsizetype(0));
    }
    for (const std::vector<qsizetype> &out : cases) {
        NoteIndex removed = notes;
        removed.removePositions(out);
        QByteArray joined;
        for (const QByteArrayView piece : notes.toIndexPieces(out))
            joined += piece;
        QVERIFY2(joined == removed.toIndexBytes(), what);
    }
}

// After each edit the list holds what the same edit makes of the model,
// writes it, and reads back from those bytes; a copy taken before the edit
// (unless `withCopy` is false: the list is then its bytes' one owner)
// keeps what it had.
void checkEdits(NoteIndex &notes, QStringList &model, const std::vector<std::pair<const char *, Edit>> &edits,
                bool withCopy = true)
{
    for (const auto &[what, edit] : edits) {
        const NoteIndex before = withCopy ? notes : NoteIndex();
        const QStringList modelBefore = withCopy ? model : QStringList();
        edit(notes, model);
        QVERIFY2(entries(notes) == model, what);
        const QByteArray bytes = notes.toIndexBytes();
        QVERIFY2(bytes == indexBytesOf(model), what);
        QVERIFY2(entries(NoteIndex::fromIndexBytes(bytes)) == model, what);
        // Every id is looked up in a short list; some hundred spread over a long one.
        const qsizetype step = std::max<qsizetype>(1, model.size() / 200);
        std::vector<qsizetype> looked;
        for (qsizetype i = 0; i < model.size(); i += step)
            looked.push_back(i);
        if (!model.isEmpty())
            looked.push_back(model.size() - 1);
        for (const qsizetype i : looked) {
            const QString id = model[i].first(model[i].indexOf(u'|'));
            if (!id.isEmpty())
                QVERIFY2(notes.positionOfId(id) == i, what);
        }
        QVERIFY2(entries(before) == modelBefore, what);
        QByteArray joined;
        for (const QByteArrayView piece : notes.toIndexPieces())
            joined += piece;
        QVERIFY2(joined == bytes, what);
        checkLeavingOut(notes, what);
    }
}

QByteArray utf16(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder enc(encoding, QStringConverter::Flag::Stateless);
    return QByteArray(enc(text));
}

QString raisedBy(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const FsError &e) {
        return e.text();
    }
    return QStringLiteral("<nothing raised>");
}

const QString Nines18 = QString(18, u'9');

} // namespace

class TestStoreFormats : public QObject {
    Q_OBJECT

private slots:
    void indexEntry_data();
    void indexEntry();
    void indexLines_data();
    void indexLines();
    void indexBytes_data();
    void indexBytes();
    void indexBytesOfAnyText();
    void lineBreakInEntryRaises_data();
    void lineBreakInEntryRaises();
    void groupIndexBytes_data();
    void groupIndexBytes();
    void noteFileBytes_data();
    void noteFileBytes();
    void noteTextFromBytes_data();
    void noteTextFromBytes();
    void titleOnOneLine_data();
    void titleOnOneLine();

    void appendAndSetTitle();
    void editLongEntries();
    void editShortEntries();
    void editLargeList();
    void removePositions_data();
    void removePositions();
    void positionOfIdNear_data();
    void positionOfIdNear();

    void isNoteId_data();
    void isNoteId();
    void nextFreeNoteId_data();
    void nextFreeNoteId();
    void idSequence_data();
    void idSequence();
    void badLastIdRaises_data();
    void badLastIdRaises();
};

// How one line of a note index splits into id and title.
void TestStoreFormats::indexEntry_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");

    QTest::newRow("id and title") << "12:Shopping list" << "12" << "Shopping list";
    QTest::newRow("colons in the title") << "12:Re: a:b:c" << "12" << "Re: a:b:c";
    QTest::newRow("no separator") << "just a title" << "" << "just a title";
    QTest::newRow("empty line") << "" << "" << "";
    QTest::newRow("separator only") << ":" << "" << "";
    QTest::newRow("empty id") << ":title" << "" << "title";
    QTest::newRow("empty title") << "12:" << "12" << "";
    QTest::newRow("double separator") << "12::a::b" << "12" << ":a::b";
    QTest::newRow("non-ASCII") << QString::fromUtf8("7:\xC3\xA9t\xC3\xA9 \xE2\x98\x80") << "7"
                               << QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x98\x80");
}

void TestStoreFormats::indexEntry()
{
    QFETCH(QString, line);
    QFETCH(QString, id);
    QFETCH(QString, title);

    // Alone with its line end, and between two other lines.
    const NoteIndex alone = NoteIndex::fromIndexText(line + QStringLiteral("\r\n"));
    QCOMPARE(entries(alone), QStringList{id + u'|' + title});
    const NoteIndex amid = NoteIndex::fromIndexText(QStringLiteral("1:a\r\n") + line + QStringLiteral("\n2:b"));
    QCOMPARE(entries(amid), QStringList({"1|a", id + u'|' + title, "2|b"}));
}

// One table for both index readers: the group index's lines and the note
// index's entries come from the same bytes.
void TestStoreFormats::indexLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QString e = QString::fromUtf8("\xC3\xA9");
    QTest::newRow("CR LF") << QByteArray("1:a\r\n2:b\r\n") << QStringList{"1:a", "2:b"};
    QTest::newRow("LF") << QByteArray("1:a\n2:b\n") << QStringList{"1:a", "2:b"};
    QTest::newRow("CR") << QByteArray("1:a\r2:b\r") << QStringList{"1:a", "2:b"};
    QTest::newRow("mixed") << QByteArray("1:a\r\n2:b\n3:c\r4:d") << QStringList{"1:a", "2:b", "3:c", "4:d"};
    QTest::newRow("no final line end") << QByteArray("1:a\r\n2:b") << QStringList{"1:a", "2:b"};
    QTest::newRow("one more line end") << QByteArray("1:a\r\n2:b\r\n\r\n") << QStringList{"1:a", "2:b", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("line end only") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty lines inside") << QByteArray("1:a\r\n\r\n\n2:b\r\n") << QStringList{"1:a", "", "", "2:b"};
    QTest::newRow("CR CR LF") << QByteArray("1:a\r\r\n2:b") << QStringList{"1:a", "", "2:b"};
    QTest::newRow("LF CR") << QByteArray("1:a\n\r2:b") << QStringList{"1:a", "", "2:b"};
    QTest::newRow("colon in the title") << QByteArray("12:a:b\r\n") << QStringList{"12:a:b"};
    QTest::newRow("colon only on a later line") << QByteArray("abc\r\nxyz\r\n1:x\r\n")
                                                << QStringList{"abc", "xyz", "1:x"};
    QTest::newRow("no colon anywhere") << QByteArray("Default\r\nWork\r\n") << QStringList{"Default", "Work"};
    QTest::newRow("blanks kept") << QByteArray(" Work \r\n\t\r\n") << QStringList{" Work ", "\t"};
    QTest::newRow("UTF-8") << QByteArray("1:\xC3\xA9\r\n") << QStringList{"1:" + e};
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF" "1:\xC3\xA9\r\n2:b\r\n")
                                           << QStringList{"1:" + e, "2:b"};
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // Marks that follow the first are no text either: the first id is a number.
    QTest::newRow("three UTF-8 marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" "1:a\r\n")
                                       << QStringList{"1:a"};
    QTest::newRow("three UTF-16BE marks") << QByteArray("\xFE\xFF\xFE\xFF\xFE\xFF\0" "1\0:\0a", 12)
                                          << QStringList{"1:a"};
    QTest::newRow("a mark inside a line is text") << QByteArray("1:\xEF\xBB\xBF" "a\r\n")
                                                  << QStringList{QStringLiteral("1:\uFEFFa")};
    QTest::newRow("UTF-16LE byte-order mark")
        << QByteArray("\xFF\xFE") + utf16(QStringConverter::Utf16LE, "1:" + e + "\r\n2:b\n")
        << QStringList{"1:" + e, "2:b"};
    QTest::newRow("UTF-16BE byte-order mark")
        << QByteArray("\xFE\xFF") + utf16(QStringConverter::Utf16BE, "1:" + e + "\r2:b")
        << QStringList{"1:" + e, "2:b"};
    // Half a surrogate pair is no character: it reads as U+FFFD, as a
    // broken UTF-8 sequence does, so that a write stores what was read.
    const QString fffd(QChar::ReplacementCharacter);
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString lone = "1:a" + pair.first(1) + "b\r\n2:" + pair.last(1) + "\r\n3:" + pair + pair.first(1);
    QTest::newRow("UTF-16LE, half a surrogate pair")
        << QByteArray("\xFF\xFE") + utf16(QStringConverter::Utf16LE, lone)
        << QStringList{"1:a" + fffd + "b", "2:" + fffd, "3:" + pair + fffd};
    QTest::newRow("UTF-16BE, half a surrogate pair")
        << QByteArray("\xFE\xFF") + utf16(QStringConverter::Utf16BE, lone)
        << QStringList{"1:a" + fffd + "b", "2:" + fffd, "3:" + pair + fffd};
    // UTF-8 that is not well-formed reads as the decoder reads it, each
    // broken sequence a U+FFFD, and keeps its bytes; well-formed text,
    // noncharacters too, as it stands.
    QTest::newRow("UTF-8, overlong form") << QByteArray("1:a\xC0\xAFz\r\n") << QStringList{"1:a" + fffd + fffd + "z"};
    QTest::newRow("UTF-8, encoded surrogate")
        << QByteArray("1:\xED\xA0\x80\r\n") << QStringList{"1:" + fffd + fffd + fffd};
    QTest::newRow("UTF-8, above U+10FFFF")
        << QByteArray("1:\xF4\x90\x80\x80\r\n") << QStringList{"1:" + fffd + fffd + fffd + fffd};
    QTest::newRow("UTF-8, lone continuation byte") << QByteArray("1:\x80x\r\n") << QStringList{"1:" + fffd + "x"};
    QTest::newRow("UTF-8, cut short at the end") << QByteArray("1:a\r\n2:\xE2\x82") << QStringList{"1:a", "2:" + fffd + fffd};
    // Written first (its first entry removed), the second line would read
    // as UTF-16: UTF-8's own mark goes before it.
    QTest::newRow("UTF-8, a later line starts as a UTF-16 mark")
        << QByteArray("1:a\r\n\xFF\xFE" "2:b\r\n") << QStringList{"1:a", fffd + fffd + "2:b"};
    QTest::newRow("UTF-8, broken after a mark")
        << QByteArray("\xEF\xBB\xBF" "1:\xFF\r\n") << QStringList{"1:" + fffd};
    QTest::newRow("UTF-8, highest and noncharacters")
        << QByteArray("1:\xF4\x8F\xBF\xBF\xEF\xBF\xBE\xEF\xBF\xBF\r\n")
        << QStringList{"1:" + QString::fromUcs4(U"\U0010FFFF\uFFFE\uFFFF")};
    // Long enough for the line-end scan to run over whole blocks of text,
    // with line ends at every place within a block.
    QByteArray longLines;
    QStringList longExpected;
    for (int n = 0; n < 20; ++n) {
        const QByteArray line = QByteArray::number(n + 1) + ':' + QByteArray(n, 'x');
        longLines += line + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r");
        longExpected << QString::fromLatin1(line);
    }
    QTest::newRow("lines of every length") << longLines << longExpected;
    // Ids and titles of about 64 KiB and far longer, on both sides of each
    // bound such a length may meet, between short lines.
    auto amid = [](const QByteArray &line) { return "1:a\r\n" + line + "\r\n2:b\r\n"; };
    auto amidLines = [](const QByteArray &line) { return QStringList{"1:a", QString::fromUtf8(line), "2:b"}; };
    for (const qsizetype n : {65533, 65534, 65535, 65536, 100000}) {
        const QByteArray id = QByteArray(n, 'i') + ":title";
        QTest::addRow("id of %lld bytes", qlonglong(n)) << amid(id) << amidLines(id);
    }
    for (const qsizetype n : {65534, 65535, 65536, 1 << 20}) {
        const QByteArray title = "12:" + QByteArray(n, 't');
        QTest::addRow("title of %lld bytes", qlonglong(n)) << amid(title) << amidLines(title);
        const QByteArray loose = QByteArray(n, 'n');
        QTest::addRow("line without separator, %lld bytes", qlonglong(n)) << amid(loose) << amidLines(loose);
    }
    const QByteArray huge = QByteArray(100000, 'i') + ':' + QByteArray(10'000'000, 't');
    QTest::newRow("id of 100,000 bytes, title of 10 MB") << amid(huge) << amidLines(huge);
    QTest::newRow("line without separator, 10 MB") << amid(QByteArray(10'000'000, 'n'))
                                                   << amidLines(QByteArray(10'000'000, 'n'));
    const QByteArray accents = "3:" + QByteArray("\xC3\xA9").repeated(32768);
    QTest::newRow("title of 32,768 two-byte letters") << amid(accents) << amidLines(accents);
    // The same entry twice, written alike: once without separator and once
    // with an empty id; long and short.
    const QByteArray t = QByteArray(70000, 't');
    QTest::newRow("empty id, with and without separator")
        << QByteArray(":a\r\na\r\n:" + t + "\r\n" + t + "\r\n:\r\n\r\n")
        << QStringList{":a", "a", QString::fromLatin1(":" + t), QString::fromLatin1(t), ":", ""};
}

void TestStoreFormats::indexLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    const QString text = decodeIndexBytes(bytes);
    QCOMPARE(splitLines(text), lines);

    QStringList expected;
    for (const QString &line : lines)
        expected << idBarTitleOf(line);
    QCOMPARE(entries(NoteIndex::fromIndexText(text)), expected);
    // Read from the bytes as they stand in the file: the same entries.
    const NoteIndex read = NoteIndex::fromIndexBytes(bytes);
    QCOMPARE(entries(read), expected);
    // Written as "id:title" lines, a line without ':' given an empty id:
    // UTF-8 as it was read, UTF-16 as the UTF-8 of its text. Those bytes
    // read back to the same entries.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const QByteArray written = utf16 ? indexBytesOf(expected) : linesAsTheyStand(bytes);
    if (utf16 || QByteArrayView(bytes).isValidUtf8())
        QCOMPARE(written, indexBytesOf(expected));
    QCOMPARE(read.toIndexBytes(), written);
    QCOMPARE(entries(NoteIndex::fromIndexBytes(read.toIndexBytes())), expected);
    // The pieces a write takes hold the same bytes.
    QByteArray joined;
    for (const QByteArrayView piece : read.toIndexPieces())
        joined += piece;
    QCOMPARE(joined, written);
    checkLeavingOut(read, QTest::currentDataTag());
}

void TestStoreFormats::indexBytes_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty index, zero bytes") << QStringList{} << QByteArray();
    QTest::newRow("one note") << QStringList{"1|Shopping"} << QByteArray("1:Shopping\r\n");
    QTest::newRow("colon in the title") << QStringList{"12|Re: a:b", "13|x"} << QByteArray("12:Re: a:b\r\n13:x\r\n");
    QTest::newRow("UTF-8 without byte-order mark")
        << QStringList{QString::fromUtf8("2|\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x9D")}
        << QByteArray("2:\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x9D\r\n");
    QTest::newRow("entry read from a line without colon") << QStringList{"|loose line"} << QByteArray(":loose line\r\n");
    QTest::newRow("empty entry") << QStringList{"|"} << QByteArray(":\r\n");
}

// Bytes written by the store read back to the same index and write again to
// the same bytes.
void TestStoreFormats::indexBytes()
{
    QFETCH(QStringList, notes);
    QFETCH(QByteArray, bytes);

    const NoteIndex index = indexOf(notes);
    QCOMPARE(index.toIndexBytes(), bytes);
    const NoteIndex back = NoteIndex::fromIndexText(decodeIndexBytes(bytes));
    if (QByteArray(QTest::currentDataTag()) != "entry read from a line without colon") {
        QCOMPARE(entries(back), notes);
        QVERIFY(back == index);
    }
    QCOMPARE(back.toIndexBytes(), bytes);
}

// Entries of any text, ASCII runs of every length with other units among
// them (lone surrogates too, at the ends of ids and titles), give the bytes
// of encoding each id and each title on its own: "id:title" CR LF, UTF-8.
void TestStoreFormats::indexBytesOfAnyText()
{
    const QString units = QStringLiteral("abc:XYZ 09") + QChar(0x00E9) + QChar(0x0416) + QChar(0x65E5) + QChar(0xD83D)
        + QChar(0xDCDD) + QChar(0xFFFD) + QChar(0x007F) + QChar(0x0080) + QChar(0x07FF) + QChar(0x0800);
    QRandomGenerator rng(2024);
    auto randomText = [&](int maxLength, int asciiPercent) {
        QString s;
        const int length = int(rng.bounded(maxLength + 1));
        for (int i = 0; i < length; ++i)
            s += int(rng.bounded(100)) < asciiPercent ? QChar(u'a' + char16_t(rng.bounded(26)))
                                                      : units[int(rng.bounded(int(units.size())))];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        NoteIndex notes;
        QByteArray expected;
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const int count = int(rng.bounded(1, 30));
        for (int i = 0; i < count; ++i) {
            const QString id = round % 7 == 0 && i % 3 == 0 ? QString() : randomText(4, 50);
            const QString title = randomText(40, round % 2 ? 95 : 40);
            notes.append(id, title);
            expected += QByteArray(utf8.encode(id)) + ':' + QByteArray(utf8.encode(title)) + "\r\n";
        }
        // Titles changed in place and stored anew.
        if (count > 2) {
            const QString shorter = randomText(2, 50), longer = randomText(60, 90);
            notes.setTitle(0, shorter);
            notes.setTitle(1, longer);
            expected.clear();
            for (qsizetype i = 0; i < notes.size(); ++i)
                expected += QByteArray(utf8.encode(notes.id(i))) + ':' + QByteArray(utf8.encode(notes.title(i))) + "\r\n";
        }
        QCOMPARE(notes.toIndexBytes(), expected);
    }
}

// A line break in an entry would make two entries of one; the index is not
// turned into bytes at all.
void TestStoreFormats::lineBreakInEntryRaises_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");

    QTest::newRow("LF in the title") << "2" << "a\nb";
    QTest::newRow("CR in the title") << "2" << "a\rb";
    QTest::newRow("CR LF in the title") << "2" << "a\r\nb";
    QTest::newRow("title ends with LF") << "2" << "a\n";
    QTest::newRow("title is one CR") << "2" << "\r";
    QTest::newRow("line break far into a long title") << "2" << QString(40, u'x') + u'\n' + QString(9, u'y');
    QTest::newRow("LF in the id") << "2\n3" << "a";
    QTest::newRow("CR at the end of a long id") << "123456789012\r" << "a";
    QTest::newRow("LF after other text") << "2" << QStringLiteral("caf\u00e9 \u65e5\u672c\nb");
    QTest::newRow("CR after eight ASCII units and others")
        << "2" << QStringLiteral("abcdefgh\u00e9ijklmnopqrstu\rv");
}

void TestStoreFormats::lineBreakInEntryRaises()
{
    QFETCH(QString, id);
    QFETCH(QString, title);

    NoteIndex notes;
    notes.append(u"1", u"fine");
    notes.append(id, title);
    notes.append(u"9", u"fine too");
    const QString message = raisedBy([&] { notes.toIndexBytes(); });
    QVERIFY2(message.contains(u'"' + id + u'"'), qPrintable(message));

    // The same entry, its title made one line, is written.
    notes.setTitle(1, qb::titleOnOneLine(title));
    if (!hasLineBreak(id))
        QCOMPARE(notes.toIndexBytes(),
                 "1:fine\r\n" + id.toUtf8() + ':' + qb::titleOnOneLine(title).toUtf8() + "\r\n9:fine too\r\n");
}

void TestStoreFormats::groupIndexBytes_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QByteArray>("kept"); // the file the names were read from
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("new store") << QStringList{"Default"} << QByteArray() << QByteArray("Default\r\n");
    QTest::newRow("two groups") << QStringList{"Default", QString::fromUtf8("Pr\xC3\xA1""ce")} << QByteArray()
                                << QByteArray("Default\r\nPr\xC3\xA1""ce\r\n");
    QTest::newRow("empty name kept") << QStringList{"A", ""} << QByteArray() << QByteArray("A\r\n\r\n");
    QTest::newRow("no groups") << QStringList{} << QByteArray() << QByteArray();

    // Lines that are no UTF-8 keep their bytes; each line still ends with CR LF.
    QTest::newRow("LF and CR line ends") << QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("b\uFFFD"), "c"}
                                         << QByteArray("a\x80\nb\xFF\rc") << QByteArray("a\x80\r\nb\xFF\r\nc\r\n");
    QTest::newRow("past byte-order marks") << QStringList{QStringLiteral("Caf\uFFFD")}
                                           << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "Caf\xE9\r\n")
                                           << QByteArray("Caf\xE9\r\n");
    // A name the file holds no more lines of (one a person typed) is UTF-8.
    QTest::newRow("more names than lines") << QStringList{QStringLiteral("Caf\uFFFD"), QStringLiteral("Caf\uFFFD")}
                                           << QByteArray("Caf\xE9\r\n")
                                           << QByteArray("Caf\xE9\r\nCaf\xEF\xBF\xBD\r\n");
    QTest::newRow("first line like a UTF-16 mark") << QStringList{QStringLiteral("\uFFFD\uFFFD")}
                                                   << QByteArray("x\r\n\xFF\xFE\r\n")
                                                   << QByteArray("\xEF\xBB\xBF\xFF\xFE\r\n");
    // A UTF-16 file is read as text and written as UTF-8, half a surrogate
    // pair as U+FFFD.
    QTest::newRow("UTF-16 file") << QStringList{QStringLiteral("a\uFFFDb")}
                                 << QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0\r\0\n\0", 12)
                                 << QByteArray("a\xEF\xBF\xBD" "b\r\n");
}

void TestStoreFormats::groupIndexBytes()
{
    QFETCH(QStringList, groups);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, bytes);

    QCOMPARE(qb::groupIndexBytes(groups, kept), bytes);
    QCOMPARE(splitLines(decodeIndexBytes(bytes)), groups);
}

void TestStoreFormats::noteFileBytes_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("two lines") << "a\nb" << QByteArray("\xEF\xBB\xBF\x61\x0D\x0A\x62");
    QTest::newRow("empty") << "" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("last line empty") << "a\n" << QByteArray("\xEF\xBB\xBF" "a\r\n");
    QTest::newRow("empty lines") << "\n\na" << QByteArray("\xEF\xBB\xBF\r\n\r\na");
    QTest::newRow("UTF-8") << QString::fromUtf8("\xC3\xA9\n\xF0\x9F\x93\x9D")
                           << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n\xF0\x9F\x93\x9D");
}

void TestStoreFormats::noteFileBytes()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, bytes);

    QCOMPARE(qb::noteFileBytes(body), bytes);
    QCOMPARE(qb::noteTextFromBytes(bytes), body);
}

void TestStoreFormats::noteTextFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("as written") << QByteArray("\xEF\xBB\xBF" "a\r\nb") << "a\nb";
    QTest::newRow("without byte-order mark") << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("LF") << QByteArray("a\nb") << "a\nb";
    QTest::newRow("byte-order mark and LF") << QByteArray("\xEF\xBB\xBF" "a\nb") << "a\nb";
    QTest::newRow("CR") << QByteArray("a\rb") << "a\nb";
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\r\n") << "a\nb\nc\nd\n";
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\n\nb";
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("a second mark is text") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QStringLiteral("\uFEFFa");
}

void TestStoreFormats::noteTextFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(qb::noteTextFromBytes(bytes), text);
}

void TestStoreFormats::titleOnOneLine_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("oneLine");

    QTest::newRow("one line, unchanged") << "Shopping: milk" << "Shopping: milk";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("LF") << "a\nb" << "a b";
    QTest::newRow("CR LF is one break") << "a\r\nb" << "a b";
    QTest::newRow("CR") << "a\rb" << "a b";
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << "a  b";
    QTest::newRow("CR CR LF is two breaks") << "a\r\r\nb" << "a  b";
    QTest::newRow("breaks at both ends") << "\r\na\n" << " a ";
    QTest::newRow("tab and form feed are no breaks") << "a\tb\fc" << "a\tb\fc";
}

void TestStoreFormats::titleOnOneLine()
{
    QFETCH(QString, title);
    QFETCH(QString, oneLine);

    QCOMPARE(hasLineBreak(title), title != oneLine);
    QCOMPARE(qb::titleOnOneLine(title), oneLine);
    QVERIFY(!hasLineBreak(qb::titleOnOneLine(title)));
}

void TestStoreFormats::appendAndSetTitle()
{
    NoteIndex notes = NoteIndex::fromIndexText(QStringLiteral("1:alpha\r\n2:beta\r\n3:gamma\r\n"));
    notes.append(u"4", u"delta");
    QCOMPARE(entries(notes), QStringList({"1|alpha", "2|beta", "3|gamma", "4|delta"}));

    notes.setTitle(1, u"b");
    QCOMPARE(entries(notes), QStringList({"1|alpha", "2|b", "3|gamma", "4|delta"}));
    notes.setTitle(1, u"a much longer title: with a colon");
    QCOMPARE(entries(notes), QStringList({"1|alpha", "2|a much longer title: with a colon", "3|gamma", "4|delta"}));
    notes.setTitle(0, u"alpha");
    notes.setTitle(2, u"");
    notes.setTitle(3, u"DELTA+");
    QCOMPARE(entries(notes), QStringList({"1|alpha", "2|a much longer title: with a colon", "3|", "4|DELTA+"}));
    // A title taken from another entry of the same index.
    notes.setTitle(0, notes.title(1));
    notes.setTitle(3, notes.title(1).first(6));
    QCOMPARE(entries(notes), QStringList({"1|a much longer title: with a colon", "2|a much longer title: with a colon",
                                          "3|", "4|a much"}));
    notes.append(u"5", u"epsilon");
    QCOMPARE(notes.toIndexBytes(), QByteArray("1:a much longer title: with a colon\r\n"
                                              "2:a much longer title: with a colon\r\n3:\r\n4:a much\r\n5:epsilon\r\n"));
    // An entry with the title of another list's entry, or of its own copy's
    // (whose bytes it shares); a line break comes along and is refused on writing.
    NoteIndex other = notes;
    other.appendWithTitleOf(u"6", notes, 4);
    other.appendWithTitleOf(u"7", other, 3);
    QCOMPARE(entries(other).mid(5), QStringList({"6|epsilon", "7|a much"}));
    QCOMPARE(entries(notes).size(), 5);
    NoteIndex broken;
    broken.append(u"1", u"two\nlines");
    other.appendWithTitleOf(u"8", broken, 0);
    QVERIFY_THROWS_EXCEPTION(FsError, other.toIndexBytes());
    // Ids are found after their entries moved within the buffer.
    QCOMPARE(notes.positionOfId(u"1"), 0);
    QCOMPARE(notes.positionOfId(u"2"), 1);
    QCOMPARE(notes.positionOfId(u"5"), 4);
    QCOMPARE(notes.positionOfId(u"6"), -1);
    QCOMPARE(notes.positionOfId(u"a much"), -1);

    NoteIndex empty;
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.positionOfId(u""), -1);
    empty.append(u"1", QString::fromUtf8("\xC3\xA9"));
    QCOMPARE(empty.size(), 1);
    QCOMPARE(empty.toIndexBytes(), QByteArray("1:\xC3\xA9\r\n"));
}

// Entries whose id or title is 64 KiB long or longer, edited among short
// ones and turned from long to short and back: after each edit the list
// holds what the same edit makes of a plain list of entries, writes it, and
// reads back from those bytes; a copy taken before the edit keeps what it had.
void TestStoreFormats::editLongEntries()
{
    const QString longId(65534, u'i'), longerId(100000, u'j');
    const QString longTitle(65536, u't'), longerTitle(1 << 20, u'u'), mostThatFits(65535, u'f');
    const QString loose(70000, u'n');
    QStringList model{"1|short", longId + "|a", "3|" + longTitle, "|" + loose, "5|e", longerId + '|' + longerTitle};
    // The fourth line has no separator.
    NoteIndex notes = NoteIndex::fromIndexBytes(indexBytesOf(model).replace(":" + loose.toLatin1(), loose.toLatin1()));
    QCOMPARE(entries(notes), model);

    checkEdits(notes, model, {
        {"short title made long", setTitleEdit(0, longTitle)},
        {"long title made short, in place", setTitleEdit(2, QStringLiteral("x"))},
        {"short title made as long as still fits", setTitleEdit(2, mostThatFits)},
        {"title of a long id made longer", setTitleEdit(1, QString(70000, u'b'))},
        {"title of a long id emptied", setTitleEdit(1, QString())},
        {"long line without separator made short", setTitleEdit(3, QStringLiteral("y"))},
        {"long title made shorter but still long", setTitleEdit(5, longTitle)},
        {"title of a long id made short", setTitleEdit(5, QStringLiteral("z"))},
        {"long entry appended", appendEdit(longId + 'x', longTitle)},
        {"short entry appended", appendEdit(QStringLiteral("8"), QStringLiteral("h"))},
        {"entry appended with the title of a long one",
         [](NoteIndex &n, QStringList &m) {
             n.appendWithTitleOf(u"9", n, 0);
             m << "9|" + m[0].sliced(m[0].indexOf(u'|') + 1);
         }},
        {"long and short entries removed", removeEdit({0, 3, 4, 6})},
        {"long title made short among other long entries", setTitleEdit(4, QStringLiteral("short again"))},
        {"long id given a long title", setTitleEdit(0, longTitle)},
        {"short entry given a long title after a removal", setTitleEdit(1, longerTitle)},
        {"all removed", removeEdit({0, 1, 2, 3, 4})},
        {"long entry appended to an emptied list", appendEdit(longerId, longTitle)},
    });
}

// Short entries read from a file, most lines ended by CR LF, one by LF
// alone, one without separator: the lines that still follow one another
// unchanged are written as they were, the others as "id:title" CR LF.
void TestStoreFormats::editShortEntries()
{
    QStringList model{"1|one", "2|two", "3|three", "4|four", "|loose", "6|six", "7|seven", "8|"};
    NoteIndex notes = NoteIndex::fromIndexBytes("1:one\r\n2:two\r\n3:three\n4:four\r\nloose\r\n6:six\r\n7:seven\r\n8:");
    QCOMPARE(entries(notes), model);
    QCOMPARE(notes.toIndexBytes(), indexBytesOf(model));
    checkEdits(notes, model, {
        {"first title made shorter, in place", setTitleEdit(0, QStringLiteral("on"))},
        {"title emptied, in place", setTitleEdit(1, QString())},
        {"title before the LF made one shorter, in place", setTitleEdit(2, QStringLiteral("thre"))},
        {"title made longer, moved to the end", setTitleEdit(3, QStringLiteral("four and more"))},
        {"last title given text", setTitleEdit(7, QStringLiteral("eight"))},
        {"entries appended", [](NoteIndex &n, QStringList &m) {
             appendEdit(QStringLiteral("9"), QStringLiteral("nine"))(n, m);
             appendEdit(QStringLiteral("10"), QStringLiteral("ten"))(n, m);
         }},
        {"entries removed between unchanged ones", removeEdit({2, 5})},
        {"first entry removed", removeEdit({0})},
        {"title of the same length, in place", setTitleEdit(0, QStringLiteral("xx"))},
    });
}

// A list of more than a megabyte read from memory of its own, as a large
// index file is read (with room after its bytes): edited as the one owner
// of its bytes (in place, into the room, and growing past it), and edited
// while a copy shares them.
void TestStoreFormats::editLargeList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const bool withCopy : {false, true}) {
        QStringList model;
        for (int i = 1; i <= 60000; ++i)
            model << QStringLiteral("%1|title of note %1").arg(i);
        const QByteArray file = indexBytesOf(model);
        QVERIFY(file.size() > qsizetype(LargeMemorySize));
        QFile out(dir.filePath(QStringLiteral("Index.txt")));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        std::shared_ptr<char> memory;
        qsizetype capacity = 0;
        const QByteArray bytes = readWholeFile(out.fileName(), memory, capacity);
        QVERIFY(bytes.constData() == memory.get() && capacity > file.size());
        NoteIndex notes = NoteIndex::fromIndexBytes(bytes, memory, capacity);
        memory.reset();
        QCOMPARE(entries(notes), model);
        if (!withCopy) {
            // The first entries a command appends after the read go into the
            // room: none of the read bytes move.
            const char *const where = notes.idUtf8(0).data();
            appendEdit(QStringLiteral("70000"), QStringLiteral("into the room"))(notes, model);
            QVERIFY(notes.idUtf8(0).data() == where);
            QCOMPARE(entries(notes), model);
        }

        auto appendMany = [](int from, int count) {
            return [=](NoteIndex &n, QStringList &m) {
                for (int i = from; i < from + count; ++i)
                    appendEdit(QString::number(i), QStringLiteral("added note %1").arg(i))(n, m);
            };
        };
        checkEdits(
            notes, model,
            {
                {"title of the same length", setTitleEdit(0, QStringLiteral("TITLE OF NOTE 1"))},
                {"title made shorter", setTitleEdit(1, QStringLiteral("x"))},
                {"title made longer", setTitleEdit(2, QStringLiteral("a much longer title than before"))},
                {"a few entries appended", appendMany(70001, 3)},
                {"entry appended with a title of its own list",
                 [](NoteIndex &n, QStringList &m) {
                     n.appendWithTitleOf(u"80000", n, 3);
                     m << "80000|" + m[3].sliced(m[3].indexOf(u'|') + 1);
                 }},
                {"entries removed", removeEdit({0, 5, 59999})},
                {"many entries appended, past the room there was", appendMany(90001, 30000)},
                {"title of an appended entry made shorter", setTitleEdit(60010, QStringLiteral("y"))},
            },
            withCopy);
    }
}

void TestStoreFormats::removePositions_data()
{
    QTest::addColumn<std::vector<qsizetype>>("positions");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("none") << std::vector<qsizetype>{} << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("first") << std::vector<qsizetype>{0} << QStringList{"2", "3", "4", "5"};
    QTest::newRow("last") << std::vector<qsizetype>{4} << QStringList{"1", "2", "3", "4"};
    QTest::newRow("every other") << std::vector<qsizetype>{0, 2, 4} << QStringList{"2", "4"};
    QTest::newRow("neighbours") << std::vector<qsizetype>{1, 2} << QStringList{"1", "4", "5"};
    QTest::newRow("all") << std::vector<qsizetype>{0, 1, 2, 3, 4} << QStringList{};
}

void TestStoreFormats::removePositions()
{
    QFETCH(std::vector<qsizetype>, positions);
    QFETCH(QStringList, left);

    // Short entries only; then with entry 2 of a long title and entry 4 of
    // a long id among them.
    for (const bool withLong : {false, true}) {
        auto entryOf = [withLong](const QString &n) {
            if (withLong && n == u"2")
                return n + QStringLiteral("|t") + n + QString(65536, u'x');
            if (withLong && n == u"4")
                return n + QString(65536, u'x') + QStringLiteral("|t") + n;
            return n + QStringLiteral("|t") + n;
        };
        QStringList all;
        for (const char *n : {"1", "2", "3", "4", "5"})
            all << entryOf(QString::fromLatin1(n));
        NoteIndex notes = NoteIndex::fromIndexBytes(indexBytesOf(all));
        notes.removePositions(positions);
        QStringList expected;
        for (const QString &id : left)
            expected << entryOf(id);
        QCOMPARE(entries(notes), expected);
        QCOMPARE(notes.toIndexBytes(), indexBytesOf(expected));
    }
}

// A list of 5000 entries, ids 1..5000, where id 4000 is listed a second
// time at the end (as a hostile file may list it).
void TestStoreFormats::positionOfIdNear_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qsizetype>("near");
    QTest::addColumn<qsizetype>("found");
    QTest::newRow("where it stood") << "2500" << qsizetype(2499) << qsizetype(2499);
    QTest::newRow("a few places on") << "2500" << qsizetype(2480) << qsizetype(2499);
    QTest::newRow("a few places back") << "2500" << qsizetype(2520) << qsizetype(2499);
    QTest::newRow("far away: the whole list") << "10" << qsizetype(4990) << qsizetype(9);
    QTest::newRow("not listed") << "6000" << qsizetype(4999) << qsizetype(-1);
    QTest::newRow("listed twice: the one near") << "4000" << qsizetype(5000) << qsizetype(5000);
    QTest::newRow("listed twice: the other one near") << "4000" << qsizetype(3990) << qsizetype(3999);
    QTest::newRow("before the start") << "3" << qsizetype(-7) << qsizetype(2);
    QTest::newRow("past the end") << "4998" << qsizetype(90000) << qsizetype(4997);
}

void TestStoreFormats::positionOfIdNear()
{
    QFETCH(QString, id);
    QFETCH(qsizetype, near);
    QFETCH(qsizetype, found);
    NoteIndex notes;
    for (int i = 1; i <= 5000; ++i)
        notes.append(QString::number(i), u"title");
    notes.append(u"4000", u"again");
    QCOMPARE(notes.positionOfId(id, near), found);
}

void TestStoreFormats::isNoteId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("value"); // -1: not a note id

    QTest::newRow("1") << "1" << qint64(1);
    QTest::newRow("several digits") << "4711" << qint64(4711);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("zeros only") << "000" << qint64(0);
    QTest::newRow("eighteen nines") << Nines18 << qint64(MaxNoteId);
    QTest::newRow("eighteen nines after a zero") << u'0' + Nines18 << qint64(MaxNoteId);
    QTest::newRow("long form of 1") << QString(40, u'0') + u'1' << qint64(1);
    QTest::newRow("leading zeros, eighteen digits after them") << QString(10, u'0') + "123456789012345678"
                                                               << qint64(123456789012345678LL);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("nineteen nines") << QString(19, u'9') << qint64(-1);
    QTest::newRow("one more than the largest") << "1000000000000000000" << qint64(-1);
    QTest::newRow("leading zeros, nineteen digits after them") << "0001000000000000000000" << qint64(-1);
    QTest::newRow("trailing letter") << "12a" << qint64(-1);
    QTest::newRow("colon inside") << "1:2" << qint64(-1);
    QTest::newRow("negative") << "-1" << qint64(-1);
    QTest::newRow("plus sign") << "+1" << qint64(-1);
    QTest::newRow("blank before") << " 1" << qint64(-1);
    QTest::newRow("blank after") << "1 " << qint64(-1);
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\xD9\xA3") << qint64(-1);
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91") << qint64(-1);
    QTest::newRow("parent folder") << ".." << qint64(-1);
}

void TestStoreFormats::isNoteId()
{
    QFETCH(QString, id);
    QFETCH(qint64, value);

    QCOMPARE(qb::isNoteId(id), value >= 0);
    const std::optional<quint64> parsed = noteIdValue(id);
    QCOMPARE(parsed.has_value(), value >= 0);
    if (parsed)
        QCOMPARE(*parsed, quint64(value));
}

void TestStoreFormats::nextFreeNoteId_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty index") << "" << "1";
    QTest::newRow("one note") << "1:a\r\n" << "2";
    QTest::newRow("ids in order") << "1:a\r\n2:b\r\n" << "3";
    QTest::newRow("the last id, not the largest") << "12:a\r\n3:b\r\n7:c\r\n" << "8";
    QTest::newRow("next id already listed") << "8:a\r\n9:b\r\n7:c\r\n" << "10";
    QTest::newRow("carry") << "99:a\r\n" << "100";
    QTest::newRow("beyond 32 bits") << "2147483647:a\r\n" << "2147483648";
    QTest::newRow("leading zeros") << "007:a\r\n" << "8";
    QTest::newRow("zero") << "0:a\r\n" << "1";
    QTest::newRow("broken earlier line ignored") << "abc\r\n5:x\r\n" << "6";
    QTest::newRow("one below the largest") << "999999999999999998:a\r\n" << Nines18;
}

void TestStoreFormats::nextFreeNoteId()
{
    QFETCH(QString, index);
    QFETCH(QString, next);
    QCOMPARE(qb::nextFreeNoteId(NoteIndex::fromIndexText(index)), next);
}

// The ids handed out one after another for notes added together.
void TestStoreFormats::idSequence_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("thenRaises"); // the call after the last id

    QTest::newRow("empty group") << "" << QStringList{"1", "2", "3"} << false;
    QTest::newRow("skips every used id") << "9:a\r\n6:b\r\n4:c\r\n" << QStringList{"5", "7", "8", "10"} << false;
    QTest::newRow("an id with leading zeros names another file") << "08:a\r\n7:b\r\n" << QStringList{"8", "9"}
                                                                 << false;
    QTest::newRow("ids that are no number as written do not stand in the way")
        << QString::fromUtf8("7:a\r\n 8:b\r\n+9:c\r\n\uFF11\uFF10:d\r\n6:e\r\n") << QStringList{"8", "9", "10"} << false;
    QTest::newRow("used ids of as many digits and of more") << "100:a\r\n99:b\r\n7:c\r\n98:d\r\n"
                                                            << QStringList{"101", "102"} << false;
    QTest::newRow("last id is the largest") << Nines18 + ":a\r\n" << QStringList{} << true;
    QTest::newRow("last id is the largest, with a leading zero") << u'0' + Nines18 + ":a\r\n" << QStringList{} << true;
    QTest::newRow("one id left") << "999999999999999998:a\r\n" << QStringList{Nines18} << true;
    QTest::newRow("the largest used earlier") << Nines18 + ":a\r\n999999999999999997:b\r\n"
                                              << QStringList{"999999999999999998"} << true;
}

void TestStoreFormats::idSequence()
{
    QFETCH(QString, index);
    QFETCH(QStringList, ids);
    QFETCH(bool, thenRaises);

    NoteIdSequence sequence(NoteIndex::fromIndexText(index));
    QStringList got;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = sequence.next();
        QVERIFY2(qb::isNoteId(id), qPrintable(id));
        got << id;
    }
    QCOMPARE(got, ids);
    if (thenRaises) {
        // Raised again on every later call: never an id of nineteen digits.
        for (int i = 0; i < 2; ++i) {
            const QString message = raisedBy([&] { got << sequence.next(); });
            QVERIFY2(message.contains(Nines18), qPrintable(message));
        }
        QCOMPARE(got, ids);
    }
}

void TestStoreFormats::badLastIdRaises_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("lastId");

    QTest::newRow("letters") << "1:a\r\nabc:b\r\n" << "abc";
    QTest::newRow("a path") << "1:a\r\n../x:b\r\n" << "../x";
    QTest::newRow("no colon") << "1:a\r\nloose line\r\n" << "";
    QTest::newRow("trailing letters") << "12abc:b\r\n" << "12abc";
    QTest::newRow("negative") << "-3:b\r\n" << "-3";
    QTest::newRow("blank") << " 5:b\r\n" << " 5";
    QTest::newRow("nineteen digits") << "1000000000000000000:b\r\n" << "1000000000000000000";
    QTest::newRow("too large") << "99999999999999999999:b\r\n" << "99999999999999999999";
}

void TestStoreFormats::badLastIdRaises()
{
    QFETCH(QString, index);
    QFETCH(QString, lastId);

    const NoteIndex notes = NoteIndex::fromIndexText(index);
    const QString message = raisedBy([&] { NoteIdSequence sequence(notes); });
    QVERIFY2(message.contains(u'\'' + lastId + u'\''), qPrintable(message));
    QCOMPARE(raisedBy([&] { qb::nextFreeNoteId(notes); }), message);
}

QTEST_APPLESS_MAIN(TestStoreFormats)
#include "tst_storeformats.moc"
