// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: a file read and not changed gives back its own bytes;
// a key written reads back, before and after the save, and every other key
// keeps its value; the saved file holds every line it held before, in order,
// each with its own line end, apart from the one line the write changed or
// the lines it added.
//
// Input: the file's bytes, optionally followed by "\0EDIT\0" and the edit as
// UTF-8 "section\nkey\nvalue". Without it the edit is DefaultDir=Notes\ in
// [General], the write the program makes most.

#include "fileaccess.h"
#include "fuzzcheck.h"
#include "inifile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using namespace qb;
using qb::fuzz::units;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QString s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

QString withoutAny(QString s, QStringView chars)
{
    s.removeIf([&](QChar c) { return chars.contains(c); });
    return s;
}

// What a value reads as: blanks around it and one pair of enclosing quotes
// dropped, at most 2047 characters.
QString readsAs(const QString &written)
{
    QString v = trimBlanks(written);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.left(2047);
}

// The file's text the way the reader sees it, for finding names in it: a
// UTF-16LE file whole, any other line by line, UTF-8 where it is valid.
QString looseText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    QString text;
    for (const QByteArray &line : bytes.split('\n')) {
        for (const QByteArray &part : line.split('\r')) {
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString decoded = utf8(part);
            text += (utf8.hasError() ? QString::fromLatin1(part) : decoded) + u'\n';
        }
    }
    return text;
}

// Every (section, key) pair that a line of the text may name, found loosely:
// the reader decides what each reads as.
std::vector<std::pair<QString, QString>> candidateKeys(const QString &text)
{
    std::vector<std::pair<QString, QString>> out;
    QString section;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = trimBlanks(raw);
        if (line.startsWith(u'[')) {
            section = trimBlanks(line.sliced(1).section(u']', 0, 0));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            out.emplace_back(section, trimBlanks(line.first(eq)));
    }
    return out;
}

// The lines of the bytes of a file in a single-byte or UTF-8 form, each with its line end.
QList<QByteArray> linesWithEnds(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << bytes.sliced(start, i + 1 - start);
        start = i + 1;
    }
    if (start < bytes.size())
        lines << bytes.sliced(start);
    return lines;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qb::fuzz::broken("the fuzz target cannot write its file", path.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(fuzz::scratchFolder());
    static const QString path = dir.filePath(QStringLiteral("Quillbox.ini"));

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype marker = input.indexOf(QByteArrayView("\0EDIT\0", 6));
    const QByteArray before = marker < 0 ? input : input.first(marker);
    QString section = QStringLiteral("General"), key = QStringLiteral("DefaultDir"), value = QStringLiteral("Notes\\");
    if (marker >= 0) {
        const QStringList edit = QString::fromUtf8(input.sliced(marker + 6)).split(u'\n');
        if (edit.size() != 3)
            return 0;
        // Names the file can hold: one line, a section name without ']', a
        // key without '=' that no comment or header could be taken for.
        section = trimBlanks(withoutAny(edit[0], u"\r\n]"));
        key = trimBlanks(withoutAny(edit[1], u"\r\n="));
        value = withoutAny(edit[2], u"\r\n");
        if (key.isEmpty() || key.startsWith(u';') || key.startsWith(u'['))
            return 0;
    }

    writeFile(path, before);
    IniFile ini(path);
    // Unchanged, the file gives back its own bytes.
    FUZZ_CHECK(ini.bytes() == before, "read:  " + before.toHex(' ') + "\ngives: " + ini.bytes().toHex(' '));

    auto isEdited = [&](const std::pair<QString, QString> &k) {
        return k.first.compare(section, Qt::CaseInsensitive) == 0 && k.second.compare(key, Qt::CaseInsensitive) == 0;
    };
    std::vector<std::pair<QString, QString>> others;
    std::vector<std::optional<QString>> valuesBefore;
    for (const auto &k : candidateKeys(looseText(before))) {
        if (isEdited(k))
            continue;
        others.push_back(k);
        valuesBefore.push_back(ini.value(k.first, k.second));
    }
    auto describeEdit = [&] {
        return "file: " + before.toHex(' ') + "\nedit: [" + units(section) + "] " + units(key) + "=" + units(value);
    };

    ini.writeString(section, key, value);
    FUZZ_CHECK(ini.value(section, key) == readsAs(value), describeEdit());
    ini.save();
    const QByteArray after = readFile(path);
    FUZZ_CHECK(after == ini.bytes(), describeEdit());

    const IniFile reread(path);
    FUZZ_CHECK(reread.value(section, key) == readsAs(value),
               describeEdit() + "\nreads back: " + units(reread.value(section, key).value_or(QStringLiteral("<none>"))));
    for (size_t i = 0; i < others.size(); ++i) {
        const auto &[s, k] = others[i];
        FUZZ_CHECK(ini.value(s, k) == valuesBefore[i] && reread.value(s, k) == valuesBefore[i],
                   describeEdit() + "\nchanged: [" + units(s) + "] " + units(k));
    }

    // Every line kept, in order, with its own line end; at most one changed,
    // or one or two added (a last line without a line end gains one).
    if (!before.startsWith("\xFF\xFE")) {
        // A UTF-8 mark is no part of the first line.
        const qsizetype mark = before.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        FUZZ_CHECK(after.first(std::min(mark, after.size())) == before.first(mark), describeEdit());
        const QList<QByteArray> old = linesWithEnds(before.sliced(mark)), now = linesWithEnds(after.sliced(mark));
        const qsizetype added = now.size() - old.size();
        FUZZ_CHECK(added >= 0 && added <= 2, describeEdit() + "\nsaved: " + after.toHex(' '));
        qsizetype o = 0, n = 0, differing = 0;
        while (o < old.size() && n < now.size()) {
            const bool lastGainedEnd = o == old.size() - 1 && !old[o].endsWith('\n') && !old[o].endsWith('\r')
                && now[n].startsWith(old[o]) && now[n].size() > old[o].size()
                && QByteArrayView(now[n]).sliced(old[o].size()).trimmed().isEmpty();
            if (old[o] == now[n] || lastGainedEnd) {
                ++o, ++n;
            } else if (added > 0) {
                ++n, ++differing;       // an added line
            } else {
                ++o, ++n, ++differing;  // the changed line
            }
        }
        differing += (now.size() - n) + (old.size() - o);
        FUZZ_CHECK(o == old.size() && differing <= std::max<qsizetype>(added, 1),
                   describeEdit() + "\nsaved: " + after.toHex(' '));
    }
    return 0;
}
