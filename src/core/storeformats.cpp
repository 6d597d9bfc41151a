// SPDX-License-Identifier: GPL-3.0-or-later
#include "storeformats.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace qb {

namespace {

// Qt's UTF-16 decoder passes a surrogate without its other half through.
// Such a unit becomes U+FFFD, as a broken UTF-8 sequence does, so that the
// text read is text that a write can store as it is.
QString withWholeCharacters(QString text)
{
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!QChar::isSurrogate(d[i]))
            continue;
        if (QChar::isHighSurrogate(d[i]) && i + 1 < n && QChar::isLowSurrogate(d[i + 1]))
            ++i;
        else
            d[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QString decodeUtf16(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder dec(encoding, QStringConverter::Flag::Stateless);
    QString text = dec(bytes);
    return withWholeCharacters(std::move(text));
}

} // namespace

QString decodeIndexBytes(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = decodeUtf16(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = decodeUtf16(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    else
        text = QString::fromUtf8(bytes);
    // Marks at the start, however many a chain of programs left, are never
    // text: a first id "\uFEFF1" would be no note number, and would turn into
    // "1" once written (a written index that started with the mark would lose it).
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar::ByteOrderMark)
        ++marks;
    if (marks > 0)
        text.remove(0, marks);
    return text;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.sliced(start).toString());
    return lines;
}

namespace {

// Splits an index file's bytes into lines as splitLines() splits its text.
QList<QByteArrayView> splitByteLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.sliced(start));
    return lines;
}

} // namespace

QByteArray groupIndexBytes(const QStringList &groups, const QByteArray &kept)
{
    // Only a name that holds U+FFFD may have been read off a line that is
    // no UTF-8; those lines of a UTF-8 file, by the name each reads as.
    const auto mayBeBroken = [](const QString &name) { return name.contains(QChar::ReplacementCharacter); };
    QHash<QString, QList<QByteArrayView>> linesOf;
    if (!kept.isEmpty() && !kept.startsWith("\xFF\xFE") && !kept.startsWith("\xFE\xFF")
        && std::any_of(groups.cbegin(), groups.cend(), mayBeBroken)) {
        QByteArrayView body(kept);
        while (body.startsWith("\xEF\xBB\xBF"))
            body = body.sliced(3);
        // Each line as the reader reads it, beside its bytes.
        const QStringList names = splitLines(decodeIndexBytes(kept));
        const QList<QByteArrayView> lines = splitByteLines(body);
        if (names.size() == lines.size()) {
            for (qsizetype i = 0; i < names.size(); ++i)
                if (mayBeBroken(names[i]))
                    linesOf[names[i]].append(lines[i]);
        }
    }
    QByteArray out;
    QHash<QString, qsizetype> taken;
    for (const QString &g : groups) {
        const auto found = linesOf.constFind(g);
        if (found != linesOf.cend() && taken[g] < found->size())
            out.append(found->at(taken[g]++));
        else
            out.append(g.toUtf8());
        out.append("\r\n");
    }
    if (out.startsWith("\xFF\xFE") || out.startsWith("\xFE\xFF"))
        out.prepend("\xEF\xBB\xBF");
    return out;
}

QByteArray noteFileBytes(QStringView body)
{
    // Every '\n' becomes CR LF, in one pass over the text.
    QString text(body.size() + body.count(u'\n'), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const QChar c : body) {
        if (c == u'\n')
            *out++ = u'\r';
        *out++ = c.unicode();
    }
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes(3 + utf8.requiredSpace(text.size()), Qt::Uninitialized);
    memcpy(bytes.data(), "\xEF\xBB\xBF", 3);
    char *end = utf8.appendToBuffer(bytes.data() + 3, text);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

QString noteTextFromBytes(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Only the one mark above is dropped: a U+FEFF that follows it is text.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(view);
    return withLfLineBreaks(std::move(text));
}

QString withLfLineBreaks(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        if (d[r] == u'\r') {
            d[w++] = u'\n';
            if (r + 1 < n && d[r + 1] == u'\n')
                ++r;
        } else {
            d[w++] = d[r];
        }
    }
    text.truncate(w);
    return text;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString titleOnOneLine(QString title)
{
    if (!hasLineBreak(title))
        return title;
    QString out = withLfLineBreaks(std::move(title));
    out.replace(u'\n', u' ');
    return out;
}

} // namespace qb
