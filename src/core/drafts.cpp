// SPDX-License-Identifier: GPL-3.0-or-later
#include "drafts.h"

#include "storeformats.h"
#include "store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace qb {

namespace {

const QByteArray FirstLine = QByteArrayLiteral("Quillbox draft 1");
constexpr QLatin1StringView Suffix(".draft");

// Lowercase hex of SHA-256 is always 64 characters, the length draftFromBytes demands of a base's
// hash; a base written here therefore always reads back.
QByteArray hexSha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Anchored on both ends, so only a whole name of the shape newFileName makes counts: "draft-", 8
// digits, "T", 6 digits, "-", 8 lowercase hex digits, ".draft".
const QRegularExpression &draftName()
{
    static const QRegularExpression re(QStringLiteral("^draft-[0-9]{8}T[0-9]{6}-[0-9a-f]{8}\\.draft$"));
    return re;
}

// Inside a name: a draft's name, as a write's temporary file carries it.
const QRegularExpression &draftNameInside()
{
    static const QRegularExpression re(QStringLiteral("draft-[0-9]{8}T[0-9]{6}-[0-9a-f]{8}\\.draft"));
    return re;
}

// The header is read line by line, so a break inside a value would split it into a line
// draftFromBytes rejects or misreads; refusing here keeps every written draft readable.
QByteArray oneLine(const QString &text, const char *what)
{
    if (hasLineBreak(text))
        throw FsError(QCoreApplication::translate("Drafts", "A draft cannot keep the %1 \"%2\": it holds a line break.")
                          .arg(QLatin1StringView(what), text));
    return text.toUtf8();
}

// The note file's bytes and their stamp, told from one read.
QByteArray readStamped(const QString &path, FileStamp &stamp)
{
    // The stamp is taken before the read and completed from the very bytes read, so stamp, size
    // and hash all describe one read of the file.
    stamp = stampBeforeReading(path);
    const QByteArray bytes = readWholeFile(path);
    completeStamp(stamp, bytes);
    return bytes;
}

} // namespace

QByteArray draftBytes(const Draft &draft)
{
    return draftBytes(draft, draft.body.toUtf8());
}

QByteArray draftBytes(const Draft &draft, QByteArrayView body)
{
    // Keys are written in a fixed order, but draftFromBytes accepts them in any order and only
    // needs group, note, base, typed and title once each.
    QByteArray out = FirstLine + '\n';
    out += "group=" + oneLine(draft.group, "group name") + '\n';
    out += "note=" + oneLine(draft.noteId, "note id") + '\n';
    out += "base=";
    // An unknown base is written as an empty value ("base="), which the reader takes back as size
    // -1.
    if (draft.base.isKnown())
        out += QByteArray::number(draft.base.size) + ' ' + draft.base.sha256;
    out += '\n';
    // The time is kept in UTC with milliseconds, the form draftFromBytes parses back with the same
    // format.
    out += "typed=" + draft.typed.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    out += "title=" + titleOnOneLine(draft.title).toUtf8() + '\n';
    // The body's byte count, not its character count. The reader compares it with the bytes after
    // the header, so a file cut short is refused.
    out += "size=" + QByteArray::number(body.size()) + '\n';
    out += '\n';
    out.reserve(out.size() + body.size());
    out += body;
    return out;
}

std::optional<Draft> draftFromBytes(const QByteArray &bytes)
{
    // The first blank line ends the header. Header values hold no line breaks, so blank lines
    // inside the body cannot be mistaken for it.
    const qsizetype headerEnd = bytes.indexOf("\n\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(headerEnd).split('\n');
    if (lines.isEmpty() || lines.first() != FirstLine)
        return std::nullopt;
    Draft d;
    bool haveGroup = false, haveNote = false, haveBase = false, haveTitle = false;
    qint64 size = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype eq = line.indexOf('=');
        // A single header line without '=' makes the whole file no draft, not just that line.
        if (eq < 0)
            return std::nullopt;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "group") {
            d.group = QString::fromUtf8(value);
            haveGroup = true;
        } else if (key == "note") {
            d.noteId = QString::fromUtf8(value);
            haveNote = true;
        } else if (key == "base") {
            haveBase = true;
            if (value.isEmpty())
                continue;
            const QList<QByteArray> parts = value.split(' ');
            bool ok = false;
            // When the value is not exactly two parts, ok stays false and the draft is refused.
            // For "1234 <64 hex>", size becomes 1234.
            d.base.size = parts.size() == 2 ? parts[0].toLongLong(&ok) : -1;
            if (!ok || d.base.size < 0 || parts[1].size() != 64)
                return std::nullopt;
            d.base.sha256 = parts[1];
        } else if (key == "typed") {
            // A time that fails to parse leaves typed invalid. That is caught by the check after
            // the loop, which makes a readable typed line required.
            d.typed = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
        } else if (key == "title") {
            d.title = QString::fromUtf8(value);
            haveTitle = true;
        } else if (key == "size") {
            bool ok = false;
            size = value.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        // Other keys are of a later version: read past.
    }
    const QByteArray body = bytes.mid(headerEnd + 2);
    // A missing size line leaves size at -1, which never equals a body's size. For example, a
    // header saying 42 with only 30 body bytes left is refused.
    if (!haveGroup || !haveNote || !haveBase || !haveTitle || !d.typed.isValid() || size != body.size())
        return std::nullopt;
    d.body = QString::fromUtf8(body);
    return d;
}

DraftBase draftBaseOf(const Store &store, const QString &group, const QString &id, const FileStamp &known)
{
    // A new note, or a stamp saying the file did not exist, has no base to record.
    if (id.isEmpty() || !known.exists)
        return {};
    try {
        FileStamp now;
        const QByteArray bytes = readStamped(store.notePath(group, id), now);
        // Another program changed or replaced the file since the editor's stamp. Hashing the new
        // bytes would record a base the editor's text was never based on.
        if (now != known)
            return {};
        return DraftBase{bytes.size(), hexSha256(bytes)};
    } catch (const FsError &) {
        return {};
    }
}

std::optional<FileStamp> unchangedSinceDraft(const Store &store, const Draft &draft)
{
    if (draft.noteId.isEmpty() || !draft.base.isKnown())
        return std::nullopt;
    try {
        FileStamp now;
        const QByteArray bytes = readStamped(store.notePath(draft.group, draft.noteId), now);
        // The size is compared before hashing, so most changed files are told apart without
        // computing a SHA-256.
        if (bytes.size() != draft.base.size || hexSha256(bytes) != draft.base.sha256)
            return std::nullopt;
        return now;
    } catch (const FsError &) {
        return std::nullopt; // gone, or never a note of the store
    }
}

// --- the folder -----------------------------------------------------------------

QString DraftFolder::filePath(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

bool DraftFolder::isDraftFileName(const QString &name)
{
    return draftName().match(name).hasMatch();
}

QString DraftFolder::newFileName() const
{
    // Seconds in UTC. Drafts started in the same second differ only in the random part, and the
    // loop draws again until no file of that name exists.
    const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    for (;;) {
        const QString name = QStringLiteral("draft-%1-%2%3")
                                 .arg(time)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(Suffix);
        if (!QFileInfo::exists(filePath(name)))
            return name;
    }
}

void DraftFolder::write(const Draft &draft) const
{
    write(draft, draft.body.toUtf8());
}

void DraftFolder::write(const Draft &draft, QByteArrayView body) const
{
    const QByteArray bytes = draftBytes(draft, body);
    if (!folderExists(m_folder) && !createFolders(m_folder))
        throw FsError(QCoreApplication::translate("Drafts", "Cannot create the folder \"%1\" for drafts.")
                          .arg(shownPath(m_folder)));
    writeWholeFile(filePath(draft.fileName), bytes);
}

bool DraftFolder::remove(const QString &fileName, QString *reason) const
{
    // An empty name means the draft was never written, which counts as already gone.
    if (fileName.isEmpty() || !fileExists(filePath(fileName)))
        return true;
    return removeFile(filePath(fileName), reason);
}

DraftFolder::Found DraftFolder::readAll() const
{
    Found found;
    if (m_folder.isEmpty())
        return found;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // Files whose names are not draft names are passed over silently rather than reported as
        // unreadable.
        if (!isDraftFileName(name))
            continue;
        try {
            std::optional<Draft> d = draftFromBytes(readWholeFile(filePath(name)));
            if (!d) {
                found.unreadable
                    << QCoreApplication::translate("Drafts", "%1: not a whole draft").arg(shownPath(filePath(name)));
                continue;
            }
            d->fileName = name;
            found.drafts << *d;
        } catch (const FsError &e) {
            found.unreadable << e.text();
        }
    }
    // entryList sorted by name and the sort is stable, so drafts with equal typed times keep their
    // name order.
    std::stable_sort(found.drafts.begin(), found.drafts.end(),
                     [](const Draft &a, const Draft &b) { return a.typed < b.typed; });
    return found;
}

QStringList DraftFolder::removeLeftovers() const
{
    QStringList failures;
    if (m_folder.isEmpty())
        return failures;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // Only names that contain a draft's name without being one are removed. Finished drafts
        // and unrelated files stay.
        if (isDraftFileName(name) || !draftNameInside().match(name).hasMatch())
            continue;
        QString reason;
        if (!removeFile(filePath(name), &reason))
            failures << QStringLiteral("%1: %2").arg(shownPath(filePath(name)), reason);
    }
    return failures;
}

} // namespace qb
