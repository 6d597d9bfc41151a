// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: how values read, what a write changes and keeps, its
// encodings and line ends, failed saves, and the preferences stored in it.

#include "describepreferences.h"
#include "failingfiles.h"
#include "fileaccess.h"
#include "fserror.h"
#include "inifile.h"
#include "settings.h"
#include "tempstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace qb;
using qb::test::describe;
using qb::test::FailingFiles;

namespace {

// A settings file holding one section with one key line.
QByteArray oneKey(const QByteArray &section, const QByteArray &line)
{
    // Both the section header and the key line end in CRLF, and both are inserted unchanged, so
    // callers can pass malformed or blank lines. For example, oneKey("Editor", "AutoSave=1")
    // yields "[Editor]\r\nAutoSave=1\r\n".
    return "[" + section + "]\r\n" + line + "\r\n";
}

} // namespace

// Each test builds its settings file in a fresh test::TempStore and opens it through IniFile.
// Nothing carries over between tests or data rows.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Reading: how each value form parses, how names match, and that reads leave the disk alone.
    void integerForms_data();
    void integerForms();
    void booleanForms_data();
    void booleanForms();
    void stringForms_data();
    void stringForms();
    void namesIgnoreCase();
    void readingNeverCreatesTheFile();

    // Writing: which bytes a write changes and which it keeps, across encodings and line ends,
    // plus what a failed save leaves behind.
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void linesOfOtherEncodings_data();
    void linesOfOtherEncodings();
    void utf16LittleEndianStaysUtf16();
    void newFileUsesCrLf();
    void failedSave_data();
    void failedSave();

    // Preferences: defaults, key placement across sections, and write-then-read round trips
    // through readPreferences and the write*Preferences functions.
    void preferenceDefaults();
    void preferenceForms_data();
    void preferenceForms();
    void preferencesRoundTrip_data();
    void preferencesRoundTrip();
    void firstExitWritesTenKeys();
};

// Every row uses the default 11, so a row expecting 11 passes only when the text is rejected. No
// accepted value in the table parses to 11.
void TestIniFile::integerForms_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("def");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("12") << 11 << 12;
    QTest::newRow("zero") << QByteArray("0") << 11 << 0;
    QTest::newRow("negative") << QByteArray("-5") << 11 << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 11 << 7;
    QTest::newRow("blanks around") << QByteArray("  42  ") << 11 << 42;
    QTest::newRow("0x hex") << QByteArray("0x0C") << 11 << 12;
    QTest::newRow("0X hex, lower digits") << QByteArray("0X0c") << 11 << 12;
    QTest::newRow("$ hex") << QByteArray("$1F") << 11 << 31;
    QTest::newRow("largest int") << QByteArray("2147483647") << 11 << 2147483647;
    // The value is spelled as a long long and then narrowed. The literal 2147483648 does not fit
    // in an int, so writing -2147483648 directly would negate a wider type.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << 11 << int(-2147483648LL);
    // Hex is taken as an unsigned 32-bit pattern. 0xFFFFFFFF is 4294967295, which as a
    // two's-complement int is -1. Decimal text has no such wrap (see "too large").
    QTest::newRow("hex takes all 32 bits") << QByteArray("0xFFFFFFFF") << 11 << -1;
    QTest::newRow("quoted") << QByteArray("\"13\"") << 11 << 13;
    QTest::newRow("letters") << QByteArray("abc") << 11 << 11;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 11 << 11;
    QTest::newRow("inner blank") << QByteArray("1 2") << 11 << 11;
    QTest::newRow("empty") << QByteArray("") << 11 << 11;
    QTest::newRow("bare 0x") << QByteArray("0x") << 11 << 11;
    QTest::newRow("bare $") << QByteArray("$") << 11 << 11;
    QTest::newRow("hex digits without prefix") << QByteArray("1F") << 11 << 11;
    QTest::newRow("decimal point") << QByteArray("12.5") << 11 << 11;
    // 2147483648 is one more than the largest int. Decimal overflow falls back to the default,
    // while the same magnitude in hex would wrap.
    QTest::newRow("too large") << QByteArray("2147483648") << 11 << 11;
    QTest::newRow("far too large") << QByteArray("99999999999999999999") << 11 << 11;
    // 0x100000000 needs 33 bits. Hex wraps only within 32 bits, so this falls back to the default.
    QTest::newRow("hex too large") << QByteArray("0x100000000") << 11 << 11;
}

// Each row writes its value as the only key of [Editor] and reads it back with the row's default.
void TestIniFile::integerForms()
{
    QFETCH(QByteArray, value);
    QFETCH(int, def);
    QFETCH(int, expected);

    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"), oneKey("Editor", "EditorFontSize=" + value));
    const IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readInteger(u"Editor", u"EditorFontSize", def), expected);
}

// Booleans read as integers: any nonzero value, including 2, -1 and hex, gives true, and zero
// gives false. Text that is not an integer, such as yes or true, returns the caller's default.
void TestIniFile::booleanForms_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    // Every form is run with both defaults, which separates a parsed result from a fallback. For
    // "yes", the expected value follows def.
    for (const bool def : {false, true}) {
        // The default's name goes into the row name so the two passes produce distinct rows.
        const char *d = def ? "default true" : "default false";
        QTest::addRow("1, %s", d) << QByteArray("1") << def << true;
        QTest::addRow("0, %s", d) << QByteArray("0") << def << false;
        QTest::addRow("2, %s", d) << QByteArray("2") << def << true;
        QTest::addRow("-1, %s", d) << QByteArray("-1") << def << true;
        QTest::addRow("0x0, %s", d) << QByteArray("0x0") << def << false;
        QTest::addRow("yes, %s", d) << QByteArray("yes") << def << def;
        QTest::addRow("true, %s", d) << QByteArray("true") << def << def;
        QTest::addRow("empty, %s", d) << QByteArray("") << def << def;
    }
}

void TestIniFile::booleanForms()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);

    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"), oneKey("Editor", "AutoSave=" + value));
    const IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readBool(u"Editor", u"AutoSave", def), expected);
}

// A key that is commented out, lacks '=', or has another name must return the caller's default.
// The marker "<default>" stands for that outcome.
void TestIniFile::stringForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected"); // "<default>" when the key reads as missing

    QTest::newRow("plain") << QByteArray("DefaultDir=Notes\\") << "Notes\\";
    // Blanks and tabs around the name and the value are trimmed. Blanks inside the value are not
    // (see the next row).
    QTest::newRow("blanks around name and value") << QByteArray("  DefaultDir \t=  Notes\\  ") << "Notes\\";
    QTest::newRow("blanks inside kept") << QByteArray("DefaultDir=My  Notes\\") << "My  Notes\\";
    QTest::newRow("double quotes dropped") << QByteArray("DefaultDir=\"C:\\My Notes\\\"") << "C:\\My Notes\\";
    QTest::newRow("single quotes dropped") << QByteArray("DefaultDir='Notes\\'") << "Notes\\";
    // Only one outer pair is removed: ""x"" becomes "x" with its inner quotes kept.
    QTest::newRow("only one pair dropped") << QByteArray("DefaultDir=\"\"x\"\"") << "\"x\"";
    // Outer blanks are trimmed before the quotes are dropped, so the blanks inside the quotes
    // survive.
    QTest::newRow("blanks inside quotes kept") << QByteArray("DefaultDir=  \" x \"  ") << " x ";
    // Quotes are dropped only when the first and last characters are the same quote mark. A lone
    // or mismatched quote stays part of the value.
    QTest::newRow("unmatched quote kept") << QByteArray("DefaultDir=\"Notes\\") << "\"Notes\\";
    QTest::newRow("mixed quotes kept") << QByteArray("DefaultDir=\"Notes\\'") << "\"Notes\\'";
    // The line splits at its first '=', so later '=' signs belong to the value.
    QTest::newRow("equals sign in value") << QByteArray("DefaultDir=a=b") << "a=b";
    QTest::newRow("empty value") << QByteArray("DefaultDir=") << "";
    QTest::newRow("non-ASCII UTF-8") << QByteArray("DefaultDir=N\xC3\xB6tes\\") << QString::fromUtf8("N\xC3\xB6tes\\");
    // A line starting with ';' is a comment and never matches a key.
    QTest::newRow("commented out") << QByteArray(";DefaultDir=Old\\") << "<default>";
    QTest::newRow("no equals sign") << QByteArray("DefaultDir") << "<default>";
    // Key names must match in full. DefaultDirectory does not count as DefaultDir.
    QTest::newRow("other key") << QByteArray("DefaultDirectory=Old\\") << "<default>";
    // The value is capped at 2047 characters. 2047 survive whole, and 3000 are cut to 2047.
    QTest::newRow("2047 characters kept") << "DefaultDir=" + QByteArray(2047, 'x') << QString(2047, u'x');
    QTest::newRow("cut after 2047 characters") << "DefaultDir=" + QByteArray(3000, 'x') << QString(2047, u'x');
    // A two-byte UTF-8 sequence repeated 2100 times is 4200 bytes but 2100 characters. The cut
    // keeps 2047 characters, which shows the cap counts decoded characters, not bytes.
    QTest::newRow("cut counts characters, not bytes")
        << "DefaultDir=" + QByteArray("\xC3\xA9").repeated(2100) << QString(2047, QChar(0xE9));
}

void TestIniFile::stringForms()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);

    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"), "[Other]\r\nDefaultDir=Wrong\\\r\n" + oneKey("General", line));
    const IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readString(u"General", u"DefaultDir", QStringLiteral("<default>")), expected);
}

// The file uses lower-case names, an upper-case section with blanks inside and around its
// brackets, and a key padded with blanks. Lookups in any case must still find these entries.
void TestIniFile::namesIgnoreCase()
{
    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"),
              "[editor]\r\nwordwrap=0\r\n  [ GENERAL ]  \r\n  rememberMWS  =  1  \r\n");
    const IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readBool(u"Editor", u"WordWrap", true), false);
    QCOMPARE(ini.readBool(u"EDITOR", u"WORDWRAP", true), false);
    QCOMPARE(ini.readBool(u"General", u"RememberMWS", false), true);
    // A key is found only in its own section.
    QCOMPARE(ini.readBool(u"General", u"WordWrap", true), true);
    QCOMPARE(ini.readBool(u"Editor", u"RememberMWS", false), false);
}

// The inner block destroys the IniFile before the check, so a write made by the destructor would
// also make the file appear.
void TestIniFile::readingNeverCreatesTheFile()
{
    test::TempStore dir;
    {
        const IniFile ini(dir.settingsPath());
        QCOMPARE(ini.readInteger(u"Editor", u"EditorFontSize", 11), 11);
        QCOMPARE(ini.readString(u"General", u"DefaultDir", QStringLiteral("Notes\\")), QStringLiteral("Notes\\"));
        (void)readPreferences(ini);
    }
    QVERIFY(!dir.exists(QStringLiteral("Quillbox.ini")));
}

// Each expected result is the starting file with one substring replaced or one line added. Every
// other byte must come out identical: comments, blank lines, unknown keys, spacing, case,
// byte-order marks and line ends.
void TestIniFile::writeKeepsEverythingElse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray file = "; Quillbox settings\r\n"
                            "[General]\r\n"
                            "RememberMWS=1\r\n"
                            "  unknownKey = keep  me \r\n"
                            "\r\n"
                            "[Custom]\r\n"
                            "foo = \"bar\"\r\n"
                            "[editor]\r\n"
                            "editorfontsize = 14\r\n"
                            "; tail comment\r\n";

    // A changed line is rewritten as name=value with no blanks around '='. It keeps the key's
    // spelling from the file, editorfontsize, not the caller's.
    QTest::newRow("change a key, keep its spelling") << file << "Editor" << "EditorFontSize" << "12"
        << QByteArray(file).replace("editorfontsize = 14", "editorfontsize=12");
    QTest::newRow("change a key in another case") << file << "GENERAL" << "remembermws" << "0"
        << QByteArray(file).replace("RememberMWS=1", "RememberMWS=0");
    // A new key goes directly after the section's last key line, ahead of the blank line that ends
    // the section.
    QTest::newRow("new key after the last key, before a blank line") << file << "General" << "MinimizeST" << "1"
        << QByteArray(file).replace("keep  me \r\n", "keep  me \r\nMinimizeST=1\r\n");
    // Likewise, a new key goes ahead of the trailing comment, which stays last in the file.
    QTest::newRow("new key after the last key, before a comment") << file << "Editor" << "AutoSave" << "0"
        << QByteArray(file).replace("= 14\r\n", "= 14\r\nAutoSave=0\r\n");
    // A section not in the file is appended at the end, with its key, using CRLF.
    QTest::newRow("new section at the end") << file << "Other" << "Key" << "v"
        << file + "[Other]\r\nKey=v\r\n";
    // Backslashes are written as they are, without escaping.
    QTest::newRow("backslash value written as it is") << file << "General" << "DefaultDir" << "Notes\\"
        << QByteArray(file).replace("keep  me \r\n", "keep  me \r\nDefaultDir=Notes\\\r\n");
    // In a section with no key lines, the new key goes right after the header and ahead of the
    // comment.
    QTest::newRow("new key into a section without keys") << QByteArray("[General]\r\n; nothing yet\r\n[Editor]\r\n")
        << "General" << "ActiveGroup" << "2"
        << QByteArray("[General]\r\nActiveGroup=2\r\n; nothing yet\r\n[Editor]\r\n");
    // The new line takes LF, matching the file, and again lands after a=1 and ahead of the blank
    // line.
    QTest::newRow("LF file stays LF") << QByteArray("[General]\na=1\n\n[Editor]\nb=2\n") << "General" << "c" << "3"
        << QByteArray("[General]\na=1\nc=3\n\n[Editor]\nb=2\n");
    // The changed last line gets no line end, because it had none.
    QTest::newRow("no line end after the last line") << QByteArray("[General]\r\na=1") << "General" << "a" << "2"
        << QByteArray("[General]\r\na=2");
    QTest::newRow("UTF-8 byte-order mark kept") << QByteArray("\xEF\xBB\xBF[General]\r\na=1\r\n")
        << "General" << "a" << "2" << QByteArray("\xEF\xBB\xBF[General]\r\na=2\r\n");
    QTest::newRow("non-ASCII value") << QByteArray("[General]\r\n") << "General" << "DefaultDir"
        << QString::fromUtf8("N\xC3\xB6tes\\") << QByteArray("[General]\r\nDefaultDir=N\xC3\xB6tes\\\r\n");
    // An empty file gets the same CRLF layout as a file that does not exist.
    QTest::newRow("empty file") << QByteArray() << "General" << "a" << "1" << QByteArray("[General]\r\na=1\r\n");
    // Hand-edited files.
    QTest::newRow("other lines keep their own line ends")
        << QByteArray("[General]\r\na=1\r\nb=2\nc=3\r\n") << "General" << "a" << "5"
        << QByteArray("[General]\r\na=5\r\nb=2\nc=3\r\n");
    // The encoder produces only the text bytes. Each row prepends the FF FE mark by hand, so the
    // mark's position is exact.
    const auto utf16le = [](const QString &text) {
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return QByteArray(enc(text));
    };
    // A trailing 0x7F byte cannot complete a UTF-16 unit. It stays the file's last byte, after the
    // newly added line.
    QTest::newRow("UTF-16LE, an odd last byte kept last")
        << QByteArray("\xFF\xFE") + utf16le("[General]\r\na=1\r\n") + '\x7F' << "General" << "b" << "2"
        << QByteArray("\xFF\xFE") + utf16le("[General]\r\na=1\r\nb=2\r\n") + '\x7F';
    // A U+FEFF that follows the mark is text, not a second mark, and is kept after the write.
    QTest::newRow("UTF-16LE, a U+FEFF after the mark kept")
        << QByteArray("\xFF\xFE") + utf16le(QChar(0xFEFF) + QStringLiteral("; note\r\n[General]\r\na=1\r\n"))
        << "General" << "a" << "2"
        << QByteArray("\xFF\xFE") + utf16le(QChar(0xFEFF) + QStringLiteral("; note\r\n[General]\r\na=2\r\n"));
    // The comment contains a lone high byte, which is not valid UTF-8. It is kept byte for byte
    // while a=1 changes.
    QTest::newRow("a comment in another code page kept")
        << QByteArray("; Einstellungen f\xFCr Quillbox\r\n[General]\r\na=1\r\n") << "General" << "a" << "2"
        << QByteArray("; Einstellungen f\xFCr Quillbox\r\n[General]\r\na=2\r\n");
}

// The bytes on disk are compared exactly, then a fresh IniFile loaded from disk must return the
// written value.
void TestIniFile::writeKeepsEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"), before);
    IniFile ini(dir.settingsPath());
    ini.writeString(section, key, value);
    ini.save();

    QCOMPARE(dir.read(QStringLiteral("Quillbox.ini")), after);
    // What was written reads back.
    QCOMPARE(IniFile(dir.settingsPath()).readString(section, key, QStringLiteral("<missing>")), value);
}

// An empty key marks a read-only row, in which the file's bytes must stay as loaded.
void TestIniFile::linesOfOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");   // written into [General]; none: the file is only read
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("dir");   // DefaultDir as read after the write, and before it unless written

    const QString notes = QString::fromUtf8("N\xC3\xB6tes\\");
    const QByteArray utf8 = "[General]\r\nDefaultDir=N\xC3\xB6tes\\\r\n";
    // A line that is not UTF-8 reads as Latin-1 and leaves the others alone.
    QTest::newRow("UTF-8, a comment cut off inside a sequence")
        << utf8 + "; \xE2\x82" << QString() << QString() << utf8 + "; \xE2\x82" << notes;
    QTest::newRow("UTF-8 with a mark, a comment of another code page")
        << "\xEF\xBB\xBF" + utf8 + "; f\xFCr\r\n" << QString() << QString() << "\xEF\xBB\xBF" + utf8 + "; f\xFCr\r\n"
        << notes;
    // The lone high byte makes this line invalid UTF-8, so it reads as Latin-1. The expected
    // string is that Latin-1 reading, written here in UTF-8.
    QTest::newRow("another code page")
        << QByteArray("[General]\r\nDefaultDir=C:\\M\xFCll\\\r\n") << QString() << QString()
        << QByteArray("[General]\r\nDefaultDir=C:\\M\xFCll\\\r\n") << QString::fromUtf8("C:\\M\xC3\xBCll\\");
    // A write changes its own line: the others read as they did.
    QTest::newRow("the line of another code page rewritten")
        << utf8 + "Old=M\xFCll\r\n" << "Old" << "x" << utf8 + "Old=x\r\n" << notes;
    // The new value fits Latin-1 and the line was Latin-1, so it is stored as a single byte per
    // character.
    QTest::newRow("a line of another code page keeps it")
        << QByteArray("[General]\r\nDefaultDir=M\xFCll\\\r\n") << "DefaultDir" << QString::fromUtf8("N\xC3\xB6tes\\")
        << QByteArray("[General]\r\nDefaultDir=N\xF6tes\\\r\n") << notes;
    // The file already holds a Latin-1 comment, so a new line whose value fits Latin-1 is stored
    // in Latin-1 too.
    QTest::newRow("a new line follows the code page")
        << QByteArray("; f\xFCr\r\n[General]\r\n") << "DefaultDir" << notes
        << QByteArray("; f\xFCr\r\n[General]\r\nDefaultDir=N\xF6tes\\\r\n") << notes;
    // What Latin-1 cannot hold, or would read back as UTF-8, is stored in UTF-8.
    QTest::newRow("beyond Latin-1 in a file of a code page")
        << QByteArray("; f\xFCr\r\n[General]\r\nDefaultDir=x\r\n") << "DefaultDir" << QString::fromUtf8("\xD0\x97\\")
        << QByteArray("; f\xFCr\r\n[General]\r\nDefaultDir=\xD0\x97\\\r\n") << QString::fromUtf8("\xD0\x97\\");
    // Both characters fit Latin-1, but their two Latin-1 bytes would form one valid UTF-8 sequence
    // and read back as a different single character. The line is therefore stored in UTF-8.
    QTest::newRow("Latin-1 that reads as UTF-8")
        << QByteArray("; f\xFCr\r\n[General]\r\nDefaultDir=x\r\n") << "DefaultDir" << QString::fromUtf8("\xC3\x83\xC2\xA9")
        << QByteArray("; f\xFCr\r\n[General]\r\nDefaultDir=\xC3\x83\xC2\xA9\r\n") << QString::fromUtf8("\xC3\x83\xC2\xA9");
}

// Each line is read on its own: as UTF-8 where it is valid, else as
// Latin-1. A line of another encoding is kept byte for byte and changes how
// its own line reads, never another.
void TestIniFile::linesOfOtherEncodings()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, dir);

    test::TempStore tmp;
    tmp.write(QStringLiteral("Quillbox.ini"), before);
    IniFile ini(tmp.settingsPath());
    // For rows that write DefaultDir, dir is the value after the write, so the check before the
    // write is skipped.
    if (key != u"DefaultDir")
        QCOMPARE(ini.readString(u"General", u"DefaultDir", QStringLiteral("<default>")), dir);
    if (key.isEmpty()) {
        // Loading alone must keep the in-memory bytes equal to the file, including invalid and
        // cut-off sequences.
        QCOMPARE(ini.bytes(), before);
        return;
    }
    ini.writeString(QStringLiteral("General"), key, value);
    ini.save();
    QCOMPARE(tmp.read(QStringLiteral("Quillbox.ini")), after);
    // The reread loads from disk and checks both the written key and DefaultDir, showing the write
    // changed no other line's reading.
    const IniFile reread(tmp.settingsPath());
    QCOMPARE(reread.readString(u"General", key, QStringLiteral("<missing>")), value);
    QCOMPARE(reread.readString(u"General", u"DefaultDir", QStringLiteral("<default>")), dir);
}

// The file is UTF-16LE with an FF FE mark and a non-ASCII value. A write must keep both the mark
// and the encoding.
void TestIniFile::utf16LittleEndianStaysUtf16()
{
    test::TempStore dir;
    const QString text = QString::fromUtf8("[General]\r\nDefaultDir=N\xC3\xB6tes\\\r\n");
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    dir.write(QStringLiteral("Quillbox.ini"), QByteArray("\xFF\xFE") + QByteArray(toUtf16(text)));

    IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readString(u"General", u"DefaultDir", {}), QString::fromUtf8("N\xC3\xB6tes\\"));
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("ActiveGroup"), 3);
    ini.save();

    const QByteArray bytes = dir.read(QStringLiteral("Quillbox.ini"));
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QStringDecoder fromUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    // sliced(2) skips the two mark bytes. The rest must decode to the original text plus the new
    // CRLF line.
    QCOMPARE(QString(fromUtf16(QByteArrayView(bytes).sliced(2))), text + QStringLiteral("ActiveGroup=3\r\n"));
    QCOMPARE(IniFile(dir.settingsPath()).readInteger(u"General", u"ActiveGroup", 0), 3);
}

// No file exists beforehand, and the writes are held in memory until save().
void TestIniFile::newFileUsesCrLf()
{
    test::TempStore dir;
    IniFile ini(dir.settingsPath());
    ini.writeBool(QStringLiteral("General"), QStringLiteral("RememberMWS"), true);
    ini.writeInteger(QStringLiteral("Editor"), QStringLiteral("EditorFontSize"), -3);
    ini.writeString(QStringLiteral("General"), QStringLiteral("DefaultDir"), QStringLiteral("Notes\\"));
    QVERIFY(!dir.exists(QStringLiteral("Quillbox.ini"))); // nothing is stored before save()
    ini.save();
    // Sections appear in the order of their first write. DefaultDir joins [General] after
    // RememberMWS even though [Editor] was written in between. true is stored as 1, and -3 keeps
    // its sign.
    QCOMPARE(dir.read(QStringLiteral("Quillbox.ini")),
             QByteArray("[General]\r\nRememberMWS=1\r\nDefaultDir=Notes\\\r\n[Editor]\r\nEditorFontSize=-3\r\n"));
}

void TestIniFile::failedSave_data()
{
    // cause selects how failedSave sets up the failure: a refused write, a missing folder, or a
    // directory at the file's path.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // what the message says after the path
    // The message text is whatever FailingFiles reports for a write it refuses.
    QTest::newRow("refused write") << "refused" << FailingFiles::reason();
    // The system's own words for it.
#if defined(Q_OS_WIN)
    QTest::newRow("missing folder") << "missing folder" << "Path not found.";
#else
    QTest::newRow("missing folder") << "missing folder" << "No such file or directory";
#endif
    // This text is the same on every platform, so no platform branch is needed.
    QTest::newRow("a folder in its place") << "folder" << "Filename refers to a directory";
}

// A save that fails raises, naming the file and why, leaves the old file
// as it was and keeps the changes, so that a later save can still store them.
void TestIniFile::failedSave()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);

    test::TempStore dir;
    // The file sits in a bin subfolder. In the "missing folder" case that folder is never created.
    const QString folder = dir.path(QStringLiteral("bin"));
    const QString path = folder + QStringLiteral("/Quillbox.ini");
    const QByteArray old = "[General]\r\nRememberMWS=1\r\n; keep\r\n";
    FailingFiles faults;
    if (cause == u"refused") {
        dir.write(QStringLiteral("bin/Quillbox.ini"), old);
        faults.fail(FileOperation::Write, QStringLiteral("bin/Quillbox.ini"));
    } else if (cause == u"folder") {
        // A directory is created at the exact path of the settings file.
        QVERIFY(QDir().mkpath(path));
    }

    IniFile ini(path);
    // One write changes an existing key and the other adds a new one, so both kinds of change must
    // survive the failed save.
    ini.writeBool(QStringLiteral("General"), QStringLiteral("RememberMWS"), false);
    ini.writeBool(QStringLiteral("General"), QStringLiteral("MinimizeST"), true);
    // message stays empty if save() raises no FsError, so the comparison below fails instead of
    // passing silently.
    QString message;
    try {
        ini.save();
    } catch (const FsError &e) {
        message = e.text();
    }
    // The path in the message is absolute and uses the platform's native separators.
    QCOMPARE(message, QStringLiteral("Unable to write to %1. %2")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason));
    if (cause == u"missing folder") {
        // save() does not create the missing folder.
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    if (cause == u"folder") {
        QVERIFY(QFileInfo(path).isDir());
        // The folder's only entry is still the directory, so the save left no other file behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Quillbox.ini")});
        return;
    }
    // Exactly one file operation was refused.
    QCOMPARE(faults.failed().size(), 1);
    QCOMPARE(dir.read(QStringLiteral("bin/Quillbox.ini")), old);
    // Hidden is included so that a leftover dot-file would also show up as an extra entry.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Quillbox.ini")});
    // The changes are kept in memory. RememberMWS changes in place, and MinimizeST goes after the
    // last key, ahead of "; keep".
    QCOMPARE(ini.bytes(), QByteArray("[General]\r\nRememberMWS=0\r\nMinimizeST=1\r\n; keep\r\n"));

    // Once the refusal is cleared, the same IniFile saves its held bytes and the new key reads
    // back from disk.
    faults.clear();
    ini.save();
    QCOMPARE(dir.read(QStringLiteral("bin/Quillbox.ini")), ini.bytes());
    QCOMPARE(IniFile(path).readBool(u"General", u"MinimizeST", false), true);
}

// With no file present, every preference takes its default: each flag is false except wordWrap,
// and storeRoot is Notes\.
void TestIniFile::preferenceDefaults()
{
    test::TempStore dir;
    const Preferences p = readPreferences(IniFile(dir.settingsPath()));
    QCOMPARE(p.rememberMainSize, false);
    QCOMPARE(p.rememberMainPosition, false);
    QCOMPARE(p.minimizeToTray, false);
    QCOMPARE(p.rememberEditorSize, false);
    QCOMPARE(p.rememberEditorPosition, false);
    QCOMPARE(p.storeRoot, QStringLiteral("Notes\\"));
    QCOMPARE(p.activeGroup, 0);
    QCOMPARE(p.editorFontSize, 11);
    QCOMPARE(p.autoSave, false);
    QCOMPARE(p.wordWrap, true);
}

void TestIniFile::preferenceForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // 0x0C parses as 12. AutoSave=2 is nonzero, so it reads as true.
    QTest::newRow("font 0x0C, AutoSave 2")
        << QByteArray("[Editor]\r\nEditorFontSize=0x0C\r\nAutoSave=2\r\n")
        << "MWS=0 MWP=0 ST=0 EWS=0 EWP=0 Dir=[Notes\\] Group=0 Font=12 AutoSave=1 WordWrap=1";
    // abc falls back to font 11. yes is not an integer, so each boolean takes its own default:
    // false for AutoSave, true for WordWrap.
    QTest::newRow("font abc, yes in both booleans")
        << QByteArray("[Editor]\r\nEditorFontSize=abc\r\nAutoSave=yes\r\nWordWrap=yes\r\n")
        << "MWS=0 MWP=0 ST=0 EWS=0 EWP=0 Dir=[Notes\\] Group=0 Font=11 AutoSave=0 WordWrap=1";
    // RememberEWS and RememberEWP are read only from [General], so the copies in [Editor] are
    // ignored. RememberMWP in [General] is read.
    QTest::newRow("editor flags live in General")
        << QByteArray("[Editor]\r\nRememberEWS=1\r\nRememberEWP=1\r\n[General]\r\nRememberMWP=1\r\n")
        << "MWS=0 MWP=1 ST=0 EWS=0 EWP=0 Dir=[Notes\\] Group=0 Font=11 AutoSave=0 WordWrap=1";
    QTest::newRow("every key set")
        << QByteArray("[General]\r\nRememberMWS=1\r\nRememberMWP=1\r\nMinimizeST=1\r\nRememberEWS=1\r\n"
                      "RememberEWP=1\r\nDefaultDir=C:\\Data\\Notes\\\r\nActiveGroup=4\r\n"
                      "[Editor]\r\nEditorFontSize=20\r\nAutoSave=1\r\nWordWrap=0\r\n")
        << "MWS=1 MWP=1 ST=1 EWS=1 EWP=1 Dir=[C:\\Data\\Notes\\] Group=4 Font=20 AutoSave=1 WordWrap=0";
    // An empty DefaultDir is read as empty, not replaced by the default.
    QTest::newRow("empty DefaultDir stays empty")
        << QByteArray("[General]\r\nDefaultDir=\r\n")
        << "MWS=0 MWP=0 ST=0 EWS=0 EWP=0 Dir=[] Group=0 Font=11 AutoSave=0 WordWrap=1";
}

void TestIniFile::preferenceForms()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);

    test::TempStore dir;
    dir.write(QStringLiteral("Quillbox.ini"), file);
    QCOMPARE(describe(readPreferences(IniFile(dir.settingsPath()))), expected);
}

// The flags column drives every boolean, half of them inverted, so each field gets both values
// across the rows.
void TestIniFile::preferencesRoundTrip_data()
{
    QTest::addColumn<QString>("defaultDir");
    QTest::addColumn<bool>("flags");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("activeGroup");

    QTest::newRow("default store") << "Notes\\" << false << 11 << 0;
    QTest::newRow("every flag set") << "Notes\\" << true << 15 << 2;
    QTest::newRow("absolute store") << "C:\\Users\\me\\My Notes\\" << true << 10 << 7;
    QTest::newRow("non-ASCII store") << QString::fromUtf8("Z\xC3\xA1pisky \xE2\x9C\x8E\\") << false << 20 << 1;
    // This row tests an empty store, font size 0 and a negative group.
    QTest::newRow("empty store") << "" << false << 0 << -1;
}

void TestIniFile::preferencesRoundTrip()
{
    QFETCH(QString, defaultDir);
    QFETCH(bool, flags);
    QFETCH(int, fontSize);
    QFETCH(int, activeGroup);

    test::TempStore dir;
    // The file starts with an unrelated section and an unknown spaced key in [General]. Both must
    // survive the writes.
    const QByteArray foreign = "[Window]\r\nx=1\r\n[General]\r\nTheme = dark\r\n";
    dir.write(QStringLiteral("Quillbox.ini"), foreign);

    Preferences p;
    p.rememberMainSize = flags;
    // Neighbouring flags take opposite values, so reading a key into the wrong field shows up as a
    // mismatch.
    p.rememberMainPosition = !flags;
    p.minimizeToTray = flags;
    p.rememberEditorSize = !flags;
    p.rememberEditorPosition = flags;
    p.storeRoot = defaultDir;
    p.activeGroup = activeGroup;
    p.editorFontSize = fontSize;
    p.autoSave = !flags;
    p.wordWrap = flags;
    {
        // Both write functions go into one IniFile and a single save().
        IniFile ini(dir.settingsPath());
        writeGeneralPreferences(ini, p);
        writeEditorPreferences(ini, p);
        ini.save();
    }
    const Preferences back = readPreferences(IniFile(dir.settingsPath()));
    // Comparing the describe strings covers every field in one check and shows which ones differ.
    QCOMPARE(describe(back), describe(p));
    // Keys and sections the program does not use survive.
    const QByteArray bytes = dir.read(QStringLiteral("Quillbox.ini"));
    // The original bytes remain a prefix, so the new [General] keys were placed after Theme and
    // nothing before them changed.
    QVERIFY(bytes.startsWith("[Window]\r\nx=1\r\n[General]\r\nTheme = dark\r\n"));
}

// The defaults from an empty store are written to a new file: seven keys in [General] and three in
// [Editor].
void TestIniFile::firstExitWritesTenKeys()
{
    test::TempStore dir;
    const Preferences p = readPreferences(IniFile(dir.settingsPath()));
    IniFile ini(dir.settingsPath());
    writeGeneralPreferences(ini, p);
    writeEditorPreferences(ini, p);
    ini.save();
    // Key order follows the order in which the two write functions store them, and booleans are
    // written as 0 or 1.
    QCOMPARE(dir.read(QStringLiteral("Quillbox.ini")),
             QByteArray("[General]\r\nRememberMWS=0\r\nRememberMWP=0\r\nMinimizeST=0\r\nRememberEWS=0\r\n"
                        "RememberEWP=0\r\nDefaultDir=Notes\\\r\nActiveGroup=0\r\n"
                        "[Editor]\r\nEditorFontSize=11\r\nAutoSave=0\r\nWordWrap=1\r\n"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
