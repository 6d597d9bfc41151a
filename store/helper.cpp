/*
 * Reads and writes the store's files: the group index, each group's note index and the note files,
 * together with the checks on note ids and group names. Paths inside the store are written with
 * backslashes, and nativePath turns them into the platform's form before any file call. A note
 * index is decoded into an NArray, which keeps every line in one QString and records offsets into
 * it for each entry. That array is edited in place and written back as UTF-8 lines ending in CR
 * LF. Every read or write failure raises FsError with the absolute path and the system's reason,
 * and the failing step is the last one run.
 */
#include "helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>

namespace qb {

// On systems whose separator is not a backslash, every backslash becomes '/'. On Windows the path
// is returned unchanged.
QString nativePath(const QString &storePath)
{
    QString p = storePath;
    if (QDir::separator() != u'\\')
        p.replace(u'\\', u'/');
    return p;
}

namespace {

QString shownPath(const QString &native)
{
    // The path as the error messages show it: absolute, with the platform's own separators.
    return QDir::toNativeSeparators(QFileInfo(native).absoluteFilePath());
}

[[noreturn]] void raiseOpenError(const QString &native, const QString &reason)
{
    throw FsError(QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(native), reason));
}

[[noreturn]] void raiseCreateError(const QString &native, const QString &reason)
{
    throw FsError(QStringLiteral("Cannot create file \"%1\". %2").arg(shownPath(native), reason));
}

} // namespace

NoteEntry SplitAtSeparator(QStringView line, QStringView separator)
{
    // Only the first occurrence of the separator splits the line. With ":" as the separator,
    // "12:Some:Title" gives "12" and "Some:Title". A line without the separator gives an empty
    // first part, and the whole line becomes the second part.
    const qsizetype p = line.indexOf(separator);
    if (p < 0)
        return {QString(), line.toString()};
    return {line.first(p).toString(), line.sliced(p + separator.size()).toString()};
}

// --- NArray ---------------------------------------------------------------------

void NArray::append(QStringView id, QStringView title)
{
    // The entry is stored as "id:title" at the end of m_text. The span records, as quint32
    // offsets, where the id and the title start and where the title ends.
    Span s;
    s.idStart = quint32(m_text.size());
    m_text.append(id);
    m_text.append(u':');
    s.titleStart = quint32(m_text.size());
    m_text.append(title);
    s.titleEnd = quint32(m_text.size());
    m_spans.push_back(s);
}

void NArray::setTitle(qsizetype i, QStringView title)
{
    Span &s = m_spans[size_t(i)];
    // A title no longer than the old one overwrites the old one in place, and titleEnd moves back.
    // Replacing "Abc" with "Ab" uses the same two places and leaves one character unused.
    if (title.size() <= qsizetype(s.titleEnd - s.titleStart)) {
        // Fits where the old title was: overwrite in place.
        std::copy(title.begin(), title.end(), m_text.begin() + s.titleStart);
        s.titleEnd = s.titleStart + quint32(title.size());
        return;
    }
    const QString id = this->id(i).toString();
    // The id and the title are copied before anything is appended. Appending may reallocate
    // m_text, and a view into it would then dangle. The entry's earlier characters stay in m_text,
    // and no span points to them any more.
    const QString copy = title.toString(); // the title may lie in m_text
    s.idStart = quint32(m_text.size());
    m_text.append(id);
    m_text.append(u':');
    s.titleStart = quint32(m_text.size());
    m_text.append(copy);
    s.titleEnd = quint32(m_text.size());
}

void NArray::removePositions(const std::vector<qsizetype> &ascending)
{
    if (ascending.empty())
        return;
    // Expects the positions in ascending order without duplicates. Only spans move, and m_text
    // keeps its characters. Spans 0 to 4 with {1, 3} removed: out starts at 1, span 2 moves to 1,
    // span 4 moves to 2, and the array is resized to 3.
    size_t out = size_t(ascending.front());
    size_t next = 0;
    for (size_t in = out; in < m_spans.size(); ++in) {
        if (next < ascending.size() && size_t(ascending[next]) == in) {
            ++next;
            continue;
        }
        m_spans[out++] = m_spans[in];
    }
    m_spans.resize(out);
}

namespace {

// The first CR or LF at or after p, or end.
const char16_t *findLineEnd(const char16_t *p, const char16_t *end)
{
#ifdef __SSE2__
    // SSE2 path, eight UTF-16 units at a time. The tail of fewer than eight units is left to the
    // scalar loop below.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Each matching 16-bit lane sets two adjacent bits of the byte mask, so the index of the
        // lowest set bit halved gives the unit's position. A CR at unit 3 sets bits 6 and 7:
        // countr_zero gives 6, and 6 / 2 = 3.
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        if (mask)
            return p + (std::countr_zero(unsigned(mask)) / 2);
    }
#endif
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

} // namespace

NArray NArray::fromIndexText(QString text)
{
    NArray list;
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    // Most lines hold a short id and a title: a guess that spares the
    // vector most of its regrowth (pages reserved and never used cost no memory).
    list.m_spans.reserve(size_t(text.size() / 16 + 16));
    const char16_t *p = begin;
    while (p < end) {
        const char16_t *const lineStart = p;
        const char16_t *const lineEnd = findLineEnd(p, end);
        // Only the first colon ends the id, so a title may contain colons. A line without a colon
        // gets a title start equal to its id start.
        const char16_t *colon = std::find(lineStart, lineEnd, u':');
        Span s;
        s.idStart = quint32(lineStart - begin);
        // Offsets are taken relative to begin. The string is moved into m_text afterwards, and
        // moving keeps its character buffer, so the offsets stay valid.
        s.titleStart = colon != lineEnd ? quint32(colon + 1 - begin) : s.idStart;
        s.titleEnd = quint32(lineEnd - begin);
        list.m_spans.push_back(s);
        p = lineEnd;
        if (p < end && *p == u'\r')
            ++p;
        // CR LF counts as one break, while a lone CR or a lone LF is one break each. The LF is
        // skipped only when it is the line's own break or directly follows the CR just skipped. So
        // "\n\n" yields an empty entry, and a break at the very end adds no entry.
        if (p < end && *p == u'\n' && (p == lineEnd || p[-1] == u'\r'))
            ++p;
    }
    list.m_text = std::move(text);
    return list;
}

QByteArray NArray::toIndexBytes() const
{
    qsizetype chars = 0;
    for (const Span &s : m_spans)
        chars += (s.titleEnd - s.idStart) + 3;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray out(utf8.requiredSpace(chars), Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < size(); ++i) {
        p = utf8.appendToBuffer(p, id(i));
        *p++ = ':';
        p = utf8.appendToBuffer(p, title(i));
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.constData());
    return out;
}

// --- formats --------------------------------------------------------------------

QString decodeIndexBytes(const QByteArray &bytes)
{
    // A byte-order mark chooses the encoding: UTF-8, UTF-16 little-endian or UTF-16 big-endian,
    // and the mark itself is dropped. Without a mark the bytes are read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    return QString::fromUtf8(bytes);
}

// Same breaks as fromIndexText: CR, LF and CR LF. "a\n\nb" gives "a", "" and "b"; "a\r\n" gives
// only "a"; an empty text gives an empty list.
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

QByteArray groupIndexBytes(const GArray &groups)
{
    // Each group name is followed by CR LF, and the result is UTF-8 without a byte-order mark.
    QString out;
    for (const QString &g : groups) {
        out.append(g);
        out.append(u"\r\n");
    }
    return out.toUtf8();
}

QByteArray noteFileBytes(QStringView body)
{
    // Every '\n' becomes CR LF, in one pass over the text.
    QString text(body.size() + body.count(u'\n'), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // Only LF is expanded, so a CR already in the body is kept as it is. "a\nb" becomes "a\r\nb",
    // four units, written after a UTF-8 byte-order mark.
    for (const QChar c : body) {
        if (c == u'\n')
            *out++ = u'\r';
        *out++ = c.unicode();
    }
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes(3 + utf8.requiredSpace(text.size()), Qt::Uninitialized);
    memcpy(bytes.data(), "\xEF\xBB\xBF", 3);
    // appendToBuffer returns the end of the written bytes. The array, sized by requiredSpace, is
    // cut back to that end.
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
    // CR and CR LF both come back as LF, so a note saved by noteFileBytes reads back with the same
    // line breaks.
    return withLfLineBreaks(std::move(text));
}

QString withLfLineBreaks(QString text)
{
    // Without any CR the string is returned as it is, unchanged.
    if (!text.contains(u'\r'))
        return text;
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    // Compacts in place. The write index w never passes the read index r, so no unread unit is
    // overwritten. "a\r\nb\rc" becomes "a\nb\nc".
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

// --- file access -------------------------------------------------------------------

QByteArray readWholeFile(const QString &storePath)
{
    const QString native = nativePath(storePath);
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        raiseOpenError(native, f.errorString());
    QByteArray bytes = f.readAll();
    // A read error after a successful open is reported as an open failure too.
    if (f.error() != QFileDevice::NoError)
        raiseOpenError(native, f.errorString());
    return bytes;
}

void writeWholeFile(const QString &storePath, const QByteArray &bytes)
{
    const QString native = nativePath(storePath);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(native);
    if (!f.open(QIODevice::WriteOnly))
        raiseCreateError(native, f.errorString());
    if (f.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting, which comes next.
        const QString reason = f.errorString();
        f.cancelWriting();
        raiseCreateError(native, reason);
    }
    if (!f.commit())
        raiseCreateError(native, f.errorString());
}

bool fileExists(const QString &storePath)
{
    const QFileInfo fi(nativePath(storePath));
    return fi.exists() && !fi.isDir();
}

bool folderExists(const QString &storePath)
{
    return QFileInfo(nativePath(storePath)).isDir();
}

bool createFolders(const QString &storePath)
{
    // An empty path creates nothing. Otherwise mkpath also creates missing parents, and it also
    // reports success for a folder that already exists.
    if (storePath.isEmpty())
        return false;
    return QDir().mkpath(nativePath(storePath));
}

// --- ids ------------------------------------------------------------------------------

bool isValidNoteId(QStringView id)
{
    // One to eighteen decimal digits with no leading zero, so "0" and "007" are refused. Eighteen
    // digits always fit in a qlonglong.
    if (id.isEmpty() || id.size() > 18 || id.front() == u'0')
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString NextNoteId(const NArray &notes)
{
    if (notes.isEmpty())
        return QStringLiteral("1");
    // Only the last entry counts, not the largest id in the list.
    const QStringView last = notes.id(notes.size() - 1);
    bool ok = false;
    const qlonglong value = last.toLongLong(&ok);
    // The maximum value is refused because adding one would overflow. The digit check refuses any
    // character that is not a digit.
    if (!ok || value < 0 || value == std::numeric_limits<qlonglong>::max()
        || !std::all_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); }))
        throw FsError(QStringLiteral("'%1' is not a valid integer value").arg(last));
    return QString::number(value + 1);
}

QString NextFreeNoteId(const NArray &notes)
{
    QString id = NextNoteId(notes);
    QSet<QStringView> used;
    for (qsizetype i = 0; i < notes.size(); ++i)
        used.insert(notes.id(i));
    // Steps up past ids already in use. With ids 3, 4 and 2, the last id 2 gives 3, which is
    // taken, then 4, which is taken, then 5. The views in the set point into the notes' text, and
    // the list is not changed while they are held.
    while (used.contains(id))
        id = QString::number(id.toLongLong() + 1);
    return id;
}

// --- group names ----------------------------------------------------------------------

QString groupNameProblem(const QString &name)
{
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" cannot be a group name.").arg(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("A group name cannot contain \"/\" or \"\\\".");
    for (const QChar c : name) {
        // Control characters below 32 and the characters Windows forbids in file names are
        // refused.
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("A group name cannot contain any of the characters < > : \" | ? * "
                                  "or control characters.");
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("A group name cannot end with a dot or a space.");
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return r;
    }();
    // The stem is the part before the first dot, trimmed and compared without case. "con.txt" and
    // "Lpt3 .x" are both refused.
    const QString stem = name.section(u'.', 0, 0).trimmed();
    if (reserved.contains(stem, Qt::CaseInsensitive))
        return QStringLiteral("\"%1\" is reserved for a device by Windows and cannot be a group name.").arg(name);
    return {};
}

// --- Store -----------------------------------------------------------------------------

QString Store::notePath(const QString &group, QStringView id) const
{
    if (!isValidNoteId(id))
        throw FsError(QStringLiteral("The note index of the group \"%1\" holds the id \"%2\", "
                                     "which is not a note number.")
                          .arg(group, id));
    // The id is checked first, so a damaged index cannot point outside the group's folder. The
    // backslash is turned into the native separator when the path is opened.
    return groupFolder(group) + u'\\' + id.toString();
}

NArray Store::ReadNoteIndex(const QString &group) const
{
    const QString path = noteIndexPath(group);
    if (!fileExists(path))
        return {};
    // Decoded straight from the mapped file: no copy of its bytes.
    const QString native = nativePath(path);
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        raiseOpenError(native, f.errorString());
    // A missing or empty index is an empty list. A size of 0 is turned away before map is called.
    if (f.size() == 0)
        return {};
    if (const uchar *mapped = f.map(0, f.size())) {
        // fromRawData makes no copy. The decoded QString owns its characters, so the mapping is
        // needed only during decoding and goes when f closes. If the mapping fails, the file is
        // read in full instead.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(f.size()));
        return NArray::fromIndexText(decodeIndexBytes(bytes));
    }
    return NArray::fromIndexText(decodeIndexBytes(readWholeFile(path)));
}

GArray Store::ReadGroupIndex() const
{
    return splitLines(decodeIndexBytes(readWholeFile(groupIndexPath())));
}

void Store::WriteGroupIndex(const GArray &groups) const
{
    writeWholeFile(groupIndexPath(), groupIndexBytes(groups));
}

void Store::WriteNoteIndex(const QString &group, const NArray &notes) const
{
    writeWholeFile(noteIndexPath(group), notes.toIndexBytes());
}

QString Store::ReadNoteFile(const QString &path) const
{
    return noteTextFromBytes(readWholeFile(path));
}

void Store::WriteNoteFile(const QString &path, QStringView body) const
{
    writeWholeFile(path, noteFileBytes(body));
}

bool Store::CheckDefault() const
{
    // Returns true only when it created the group index, holding the single group "Default".
    if (fileExists(groupIndexPath()))
        return false;
    createFolders(m_dir); // a failure shows at the write below
    WriteGroupIndex(GArray{QStringLiteral("Default")});
    return true;
}

void Store::EnsureGroupFolders(const GArray &groups) const
{
    for (const QString &g : groups) {
        const QString folder = groupFolder(g);
        if (!folderExists(folder))
            createFolders(folder); // reported by the next write into it
    }
}

bool Store::isInsideStore(const QString &storePath) const
{
    // An empty store directory means the current folder. cleanPath drops a trailing slash except
    // on a root such as "/", hence the endsWith test below.
    const QString root = QDir::cleanPath(QFileInfo(nativePath(m_dir.isEmpty() ? QStringLiteral(".") : m_dir)).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(nativePath(storePath)).absoluteFilePath());
    // The path must be strictly below the root, and a separator must follow the root's name. With
    // root "/a/b", "/a/bc" is refused and "/a/b/1" is accepted.
    return path.size() > root.size() && path.startsWith(root)
        && (root.endsWith(u'/') || path[root.size()] == u'/');
}

bool MoveNoteFile(const QString &source, const QString &target, bool failIfExists)
{
    const QFileInfo from(nativePath(source)), to(nativePath(target));
    // Returns false and moves nothing when the source is missing or is a folder, when source and
    // target are the same file, or when failIfExists is set and the target exists.
    if (!from.exists() || from.isDir())
        return false;
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return false; // a copy onto itself followed by the delete would lose the note
    if (failIfExists && to.exists())
        return false;
    // Within one file system a rename moves the note at once and replaces an
    // existing target atomically; elsewhere the note is copied, then deleted.
    std::error_code renameError;
    std::filesystem::rename(std::filesystem::path(from.filePath().toStdU16String()),
                            std::filesystem::path(to.filePath().toStdU16String()), renameError);
    if (!renameError)
        return true;
    try {
        // A failed read or write while copying leaves the source in place. The result is then
        // whether deleting the source succeeded.
        writeWholeFile(target, readWholeFile(source));
    } catch (const FsError &) {
        return false;
    }
    return QFile::remove(nativePath(source));
}

} // namespace qb
