// The store's formats in memory: splitting index lines, reading and writing
// index and note file bytes, editing a note list, and the rule for new ids.

#include "store/helper.h"

#include <QStringEncoder>
#include <QTest>

using namespace qb;

namespace {

// "id|title" per entry, so that a failed comparison shows the whole list.
QStringList entries(const NArray &notes)
{
    QStringList out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << notes.id(i).toString() + u'|' + notes.title(i).toString();
    return out;
}

NArray listOf(const QStringList &idBarTitle)
{
    NArray notes;
    for (const QString &e : idBarTitle) {
        const qsizetype bar = e.indexOf(u'|');
        notes.append(QStringView(e).first(bar), QStringView(e).sliced(bar + 1));
    }
    return notes;
}

QByteArray utf16(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder enc(encoding, QStringConverter::Flag::Stateless);
    return QByteArray(enc(text));
}

} // namespace

class TestStoreFormats : public QObject {
    Q_OBJECT

private slots:
    void splitAtSeparator_data();
    void splitAtSeparator();
    void indexLines_data();
    void indexLines();
    void indexBytes_data();
    void indexBytes();
    void groupIndexBytes_data();
    void groupIndexBytes();
    void noteFileBytes_data();
    void noteFileBytes();
    void noteTextFromBytes_data();
    void noteTextFromBytes();

    void appendAndSetTitle();
    void removePositions_data();
    void removePositions();

    void nextNoteId_data();
    void nextNoteId();
    void nextFreeNoteId_data();
    void nextFreeNoteId();
    void badLastIdRaises_data();
    void badLastIdRaises();
};

void TestStoreFormats::splitAtSeparator_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");

    QTest::newRow("id and title") << "12:Shopping list" << ":" << "12" << "Shopping list";
    QTest::newRow("colons in the title") << "12:Re: a:b:c" << ":" << "12" << "Re: a:b:c";
    QTest::newRow("no separator") << "just a title" << ":" << "" << "just a title";
    QTest::newRow("empty line") << "" << ":" << "" << "";
    QTest::newRow("separator only") << ":" << ":" << "" << "";
    QTest::newRow("empty id") << ":title" << ":" << "" << "title";
    QTest::newRow("empty title") << "12:" << ":" << "12" << "";
    QTest::newRow("non-ASCII") << QString::fromUtf8("7:\xC3\xA9t\xC3\xA9 \xE2\x98\x80") << ":" << "7"
                               << QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x98\x80");
    QTest::newRow("longer separator") << "12::a::b" << "::" << "12" << "a::b";
}

void TestStoreFormats::splitAtSeparator()
{
    QFETCH(QString, line);
    QFETCH(QString, separator);
    QFETCH(QString, id);
    QFETCH(QString, title);

    const NoteEntry e = SplitAtSeparator(line, separator);
    QCOMPARE(e.id, id);
    QCOMPARE(e.title, title);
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
    QTest::newRow("UTF-16LE byte-order mark")
        << QByteArray("\xFF\xFE") + utf16(QStringConverter::Utf16LE, "1:" + e + "\r\n2:b\n")
        << QStringList{"1:" + e, "2:b"};
    QTest::newRow("UTF-16BE byte-order mark")
        << QByteArray("\xFE\xFF") + utf16(QStringConverter::Utf16BE, "1:" + e + "\r2:b")
        << QStringList{"1:" + e, "2:b"};
}

void TestStoreFormats::indexLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    const QString text = decodeIndexBytes(bytes);
    QCOMPARE(splitLines(text), lines);

    QStringList expected;
    for (const QString &line : lines) {
        const NoteEntry e = SplitAtSeparator(line, u":");
        expected << e.id + u'|' + e.title;
    }
    QCOMPARE(entries(NArray::fromIndexText(text)), expected);
}

void TestStoreFormats::indexBytes_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty list, zero bytes") << QStringList{} << QByteArray();
    QTest::newRow("one note") << QStringList{"1|Shopping"} << QByteArray("1:Shopping\r\n");
    QTest::newRow("colon in the title") << QStringList{"12|Re: a:b", "13|x"} << QByteArray("12:Re: a:b\r\n13:x\r\n");
    QTest::newRow("UTF-8 without byte-order mark")
        << QStringList{QString::fromUtf8("2|\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x9D")}
        << QByteArray("2:\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x9D\r\n");
    QTest::newRow("entry read from a line without colon") << QStringList{"|loose line"} << QByteArray(":loose line\r\n");
    QTest::newRow("empty entry") << QStringList{"|"} << QByteArray(":\r\n");
}

// Bytes written by the store read back to the same list and write again to
// the same bytes.
void TestStoreFormats::indexBytes()
{
    QFETCH(QStringList, notes);
    QFETCH(QByteArray, bytes);

    const NArray list = listOf(notes);
    QCOMPARE(list.toIndexBytes(), bytes);
    const NArray back = NArray::fromIndexText(decodeIndexBytes(bytes));
    if (QByteArray(QTest::currentDataTag()) != "entry read from a line without colon")
        QCOMPARE(entries(back), notes);
    QCOMPARE(back.toIndexBytes(), bytes);
}

void TestStoreFormats::groupIndexBytes_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("new store") << QStringList{"Default"} << QByteArray("Default\r\n");
    QTest::newRow("two groups") << QStringList{"Default", QString::fromUtf8("Pr\xC3\xA1""ce")}
                                << QByteArray("Default\r\nPr\xC3\xA1""ce\r\n");
    QTest::newRow("empty name kept") << QStringList{"A", ""} << QByteArray("A\r\n\r\n");
    QTest::newRow("no groups") << QStringList{} << QByteArray();
}

void TestStoreFormats::groupIndexBytes()
{
    QFETCH(QStringList, groups);
    QFETCH(QByteArray, bytes);

    QCOMPARE(qb::groupIndexBytes(groups), bytes);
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

void TestStoreFormats::appendAndSetTitle()
{
    NArray notes = NArray::fromIndexText(QStringLiteral("1:alpha\r\n2:beta\r\n3:gamma\r\n"));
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
    // A title taken from another entry of the same list.
    notes.setTitle(0, notes.title(1));
    notes.setTitle(3, notes.title(1).first(6));
    QCOMPARE(entries(notes), QStringList({"1|a much longer title: with a colon", "2|a much longer title: with a colon",
                                          "3|", "4|a much"}));
    notes.append(u"5", u"epsilon");
    QCOMPARE(notes.toIndexBytes(), QByteArray("1:a much longer title: with a colon\r\n"
                                              "2:a much longer title: with a colon\r\n3:\r\n4:a much\r\n5:epsilon\r\n"));

    NArray empty;
    QVERIFY(empty.isEmpty());
    empty.append(u"1", QString::fromUtf8("\xC3\xA9"));
    QCOMPARE(empty.size(), 1);
    QCOMPARE(empty.toIndexBytes(), QByteArray("1:\xC3\xA9\r\n"));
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

    NArray notes = NArray::fromIndexText(QStringLiteral("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n"));
    notes.removePositions(positions);
    QStringList expected;
    QByteArray bytes;
    for (const QString &id : left) {
        expected << id + QStringLiteral("|t") + id;
        bytes += id.toLatin1() + ":t" + id.toLatin1() + "\r\n";
    }
    QCOMPARE(entries(notes), expected);
    QCOMPARE(notes.toIndexBytes(), bytes);
}

void TestStoreFormats::nextNoteId_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty list") << "" << "1";
    QTest::newRow("one note") << "1:a\r\n" << "2";
    QTest::newRow("the last id, not the largest") << "12:a\r\n3:b\r\n7:c\r\n" << "8";
    QTest::newRow("carry") << "99:a\r\n" << "100";
    QTest::newRow("large") << "2147483647:a\r\n" << "2147483648";
    QTest::newRow("leading zero") << "007:a\r\n" << "8";
    QTest::newRow("broken earlier line ignored") << "abc\r\n5:x\r\n" << "6";
}

void TestStoreFormats::nextNoteId()
{
    QFETCH(QString, index);
    QFETCH(QString, next);
    QCOMPARE(NextNoteId(NArray::fromIndexText(index)), next);
}

void TestStoreFormats::nextFreeNoteId_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty list") << "" << "1";
    QTest::newRow("ids in order") << "1:a\r\n2:b\r\n" << "3";
    QTest::newRow("largest id not last, unused next") << "12:a\r\n3:b\r\n7:c\r\n" << "8";
    QTest::newRow("next id already listed") << "8:a\r\n9:b\r\n7:c\r\n" << "10";
}

void TestStoreFormats::nextFreeNoteId()
{
    QFETCH(QString, index);
    QFETCH(QString, next);
    QCOMPARE(NextFreeNoteId(NArray::fromIndexText(index)), next);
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
    QTest::newRow("too large") << "99999999999999999999:b\r\n" << "99999999999999999999";
}

void TestStoreFormats::badLastIdRaises()
{
    QFETCH(QString, index);
    QFETCH(QString, lastId);

    const NArray notes = NArray::fromIndexText(index);
    QString message;
    try {
        NextNoteId(notes);
    } catch (const FsError &e) {
        message = e.text();
    }
    QVERIFY2(!message.isEmpty(), "no error raised");
    QVERIFY2(message.contains(u'\'' + lastId + u'\''), qPrintable(message));
}

QTEST_MAIN(TestStoreFormats)
#include "tst_storeformats.moc"
