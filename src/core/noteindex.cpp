// SPDX-License-Identifier: GPL-3.0-or-later
#include "noteindex.h"

#include "fserror.h"
#include "storeformats.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <future>
#include <limits>

#include "simd.h"

namespace qb {

namespace {

// The first CR or LF at or after p, or end.
const char *findLineEnd(const char *p, const char *end)
{
#if QUILLBOX_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask)
            return p + std::countr_zero(unsigned(mask));
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// How many lines the bytes hold, guessed from the first of them with some
// room to spare: the list's memory is reserved once, and little of it is left unused.
qsizetype estimatedLines(QByteArrayView bytes)
{
    constexpr qsizetype Sample = 256 * 1024;
    if (bytes.size() <= Sample)
        return bytes.count('\n') + bytes.count('\r') + 1;
    const QByteArrayView sample = bytes.first(Sample);
    const qsizetype lines = std::max<qsizetype>(1, std::max(sample.count('\n'), sample.count('\r')));
    return qsizetype(double(bytes.size()) / double(Sample) * double(lines) * 1.1) + 16;
}

bool holdsLineBreak(QByteArrayView bytes)
{
    return findLineEnd(bytes.data(), bytes.data() + bytes.size()) != bytes.data() + bytes.size();
}

// Offsets into the bytes are 32 bits wide.
void checkIndexSize(qsizetype bytes)
{
    if (quint64(bytes) >= std::numeric_limits<quint32>::max())
        throw FsError(
            QCoreApplication::translate("NoteIndex", "The note index is larger than 4 GB and cannot be held."));
}

} // namespace

QString textOfUtf8(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    // QString::fromUtf8 would take the first U+FEFF for a byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QByteArray utf8OfText(QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return encoder(text);
}

quint64 NoteIndex::nextVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

qsizetype NoteIndex::positionOfId(QStringView wanted) const
{
    const QByteArray utf8 = utf8OfText(wanted);
    for (qsizetype i = 0; i < size(); ++i)
        if (idUtf8(i) == utf8)
            return i;
    return -1;
}

qsizetype NoteIndex::positionOfId(QStringView wanted, qsizetype near) const
{
    // A list of a million entries takes milliseconds to walk; what a
    // command added or removed moves an entry by a few places.
    constexpr qsizetype Nearby = 1024;
    const QByteArray utf8 = utf8OfText(wanted);
    near = std::clamp<qsizetype>(near, 0, size());
    for (qsizetype d = 0; d <= Nearby; ++d) {
        if (near + d < size() && idUtf8(near + d) == utf8)
            return near + d;
        if (d > 0 && near - d >= 0 && idUtf8(near - d) == utf8)
            return near - d;
    }
    return positionOfId(wanted);
}

bool NoteIndex::isLong(const Place &p)
{
    return p.titleStart - p.idStart >= LongEntry || p.titleEnd - p.titleStart > 0xFFFF;
}

NoteIndex::Span NoteIndex::spanOf(const Place &p)
{
    if (!isLong(p)) [[likely]]
        return {p.idStart, quint16(p.titleStart - p.idStart), quint16(p.titleEnd - p.titleStart)};
    m_longPlaces.push_back(p);
    return {quint32(m_longPlaces.size() - 1), LongEntry, 0};
}

void NoteIndex::setPlace(qsizetype i, const Place &p)
{
    Span &s = m_spans[size_t(i)];
    const bool wasLong = s.titleOffset == LongEntry;
    if (wasLong && isLong(p)) {
        m_longPlaces[s.start] = p;
        return;
    }
    s = spanOf(p);
    if (wasLong)
        dropUnusedLongPlaces();
}

void NoteIndex::dropUnusedLongPlaces()
{
    std::vector<Place> used;
    for (Span &s : m_spans) {
        if (s.titleOffset == LongEntry) {
            used.push_back(m_longPlaces[s.start]);
            s.start = quint32(used.size() - 1);
        }
    }
    m_longPlaces = std::move(used);
}

char *NoteIndex::resizeBytes(qsizetype size)
{
    const bool inMemory = m_memory && m_bytes.constData() == m_memory.get();
    if (!inMemory && size < qsizetype(LargeMemorySize)) {
        m_memory.reset();
        m_capacity = 0;
        m_bytes.resize(size); // a copy of its own when shared
        return m_bytes.data();
    }
    // Large bytes lie in memory of their own. Another list may share them
    // (a copy of this one), so they are written in place only by their one
    // owner; else, or when they outgrow the memory, they move to new memory
    // with room to grow.
    if (!inMemory || m_memory.use_count() != 1 || size > m_capacity) {
        const qsizetype capacity = size + size / 4;
        std::shared_ptr<char> memory = sharedLarge(size_t(capacity));
        std::memcpy(memory.get(), m_bytes.constData(), size_t(std::min(size, m_bytes.size())));
        m_memory = std::move(memory);
        m_capacity = capacity;
    }
    m_bytes = QByteArray::fromRawData(m_memory.get(), size);
    return m_memory.get();
}

NoteIndex::Place NoteIndex::appendEntry(QByteArrayView id, QByteArrayView title)
{
    checkIndexSize(m_bytes.size() + id.size() + title.size() + 1);
    Place p;
    p.idStart = quint32(m_bytes.size());
    p.titleStart = p.idStart + quint32(id.size()) + 1;
    p.titleEnd = p.titleStart + quint32(title.size());
    char *bytes = resizeBytes(p.titleEnd);
    std::memcpy(bytes + p.idStart, id.data(), size_t(id.size()));
    bytes[p.titleStart - 1] = ':';
    std::memcpy(bytes + p.titleStart, title.data(), size_t(title.size()));
    return p;
}

void NoteIndex::append(QStringView id, QStringView title)
{
    const QByteArray idBytes = utf8OfText(id);
    const QByteArray titleBytes = utf8OfText(title);
    m_version = nextVersion();
    m_mayHoldLineBreak = m_mayHoldLineBreak || holdsLineBreak(idBytes) || holdsLineBreak(titleBytes);
    m_spans.push_back(spanOf(appendEntry(idBytes, titleBytes)));
}

void NoteIndex::appendWithTitleOf(QStringView id, const NoteIndex &other, qsizetype i)
{
    const QByteArray idBytes = utf8OfText(id);
    // A title of this list's own lies in the bytes that the append may move.
    // Another list's bytes stay where they are: they are its own, or shared
    // with this list until the append makes a copy.
    const QByteArray ownTitle = &other == this ? titleUtf8(i).toByteArray() : QByteArray();
    const QByteArrayView title = &other == this ? QByteArrayView(ownTitle) : other.titleUtf8(i);
    m_version = nextVersion();
    m_mayHoldLineBreak = m_mayHoldLineBreak || other.m_mayHoldLineBreak || holdsLineBreak(idBytes);
    m_wellFormed = m_wellFormed && other.m_wellFormed;
    m_spans.push_back(spanOf(appendEntry(idBytes, title)));
}

void NoteIndex::setTitle(qsizetype i, QStringView title)
{
    // Bytes of another encoding read as U+FFFD: the same text given back
    // keeps them.
    if (!m_wellFormed && !titleUtf8(i).isValidUtf8() && this->title(i) == title)
        return;
    const QByteArray utf8 = utf8OfText(title);
    m_version = nextVersion();
    m_mayHoldLineBreak = m_mayHoldLineBreak || holdsLineBreak(utf8);
    Place p = place(i);
    if (utf8.size() <= qsizetype(p.titleEnd - p.titleStart)) {
        // Fits where the old title was: overwrite in place.
        std::memcpy(resizeBytes(m_bytes.size()) + p.titleStart, utf8.constData(), size_t(utf8.size()));
        p.titleEnd = p.titleStart + quint32(utf8.size());
    } else {
        // The id lies in the bytes, which the append may move.
        const QByteArray id = idUtf8(i).toByteArray();
        p = appendEntry(id, utf8);
    }
    setPlace(i, p);
}

void NoteIndex::removePositions(const std::vector<qsizetype> &ascending)
{
    if (ascending.empty())
        return;
    m_version = nextVersion();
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
    if (!m_longPlaces.empty())
        dropUnusedLongPlaces();
}

NoteIndex NoteIndex::fromIndexBytes(QByteArray bytes, std::shared_ptr<char> memory, qsizetype capacity)
{
    // UTF-16 files go through the decoder; the rest is kept as it stands,
    // past the byte-order marks.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return fromIndexText(decodeIndexBytes(bytes));
    qsizetype from = 0;
    while (bytes.size() - from >= 3 && std::memcmp(bytes.constData() + from, "\xEF\xBB\xBF", 3) == 0)
        from += 3;
    // Whether the bytes are well-formed UTF-8 tells the title search where
    // it must decode; those of a large index are checked on another core
    // while they are split.
    const QByteArrayView text = QByteArrayView(bytes).sliced(from);
    std::future<bool> checking;
    bool wellFormed = true;
    if (text.size() >= qsizetype(LargeMemorySize))
        checking = std::async(std::launch::async, [text] { return text.isValidUtf8(); });
    else
        wellFormed = text.isValidUtf8();
    NoteIndex list = fromUtf8(bytes, from); // on a failure, the future waits for the check
    list.m_wellFormed = checking.valid() ? checking.get() : wellFormed;
    // The bytes are the file's read as it stands, unless the file grew
    // while it was read: then they are a copy of their own.
    if (memory && list.m_bytes.constData() == memory.get()) {
        list.m_memory = std::move(memory);
        list.m_capacity = std::max(capacity, list.m_bytes.size());
    }
    return list;
}

NoteIndex NoteIndex::fromIndexText(QStringView text)
{
    return fromUtf8(utf8OfText(text), 0);
}

NoteIndex NoteIndex::fromUtf8(QByteArray bytes, qsizetype from)
{
    checkIndexSize(bytes.size());
    NoteIndex list;
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    list.m_spans.reserve(size_t(estimatedLines(QByteArrayView(bytes).sliced(from))));
    const char *p = begin + from;
    while (p < end) {
        const char *const lineStart = p;
        const char *const lineEnd = findLineEnd(p, end);
        const void *colon = std::memchr(lineStart, ':', size_t(lineEnd - lineStart));
        Place at;
        at.idStart = quint32(lineStart - begin);
        at.titleStart = colon ? quint32(static_cast<const char *>(colon) + 1 - begin) : at.idStart;
        at.titleEnd = quint32(lineEnd - begin);
        list.m_spans.push_back(list.spanOf(at));
        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n' && (p == lineEnd || p[-1] == '\r'))
            ++p;
    }
    list.m_bytes = std::move(bytes);
    return list;
}

void NoteIndex::refuseLineBreaks(const std::vector<qsizetype> &leaveOut) const
{
    if (!m_mayHoldLineBreak)
        return;
    Written written(leaveOut);
    for (qsizetype i = written.from(0); i < size(); i = written.from(i + 1)) {
        if (holdsLineBreak(idUtf8(i)) || holdsLineBreak(titleUtf8(i)))
            throw FsError(QCoreApplication::translate(
                              "NoteIndex", "The note \"%1\" has a line break in its id or title; the note index "
                                           "was not written.")
                              .arg(id(i)));
    }
}

qsizetype NoteIndex::indexBytesSize() const
{
    refuseLineBreaks({});
    qsizetype total = startsLikeUtf16Mark(0) ? 3 : 0;
    for (qsizetype i = 0; i < size(); ++i) {
        const Place at = place(i);
        total += qsizetype(at.titleEnd - at.idStart) + (at.titleStart == at.idStart ? 3 : 2);
    }
    return total;
}

bool NoteIndex::startsLikeUtf16Mark(qsizetype first) const
{
    if (first >= size())
        return false;
    const Place at = place(first);
    if (at.titleStart == at.idStart)
        return false; // the line starts with the ':' written for it
    const char *const b = m_bytes.constData() + at.idStart;
    const char second = at.titleEnd - at.idStart >= 2 ? b[1] : '\r';
    return (b[0] == '\xFF' && second == '\xFE') || (b[0] == '\xFE' && second == '\xFF');
}

std::vector<QByteArrayView> NoteIndex::toIndexPieces(const std::vector<qsizetype> &leaveOut) const
{
    static constexpr char Separator[] = ":";
    static constexpr char LineEnd[] = "\r\n";
    static constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
    refuseLineBreaks(leaveOut);
    std::vector<QByteArrayView> pieces;
    const char *const bytes = m_bytes.constData();
    // Bytes that are no UTF-8 are kept as they stand; should the file then
    // start as a UTF-16 file's mark does, UTF-8's own mark goes first, so
    // that it reads back as it was written.
    if (startsLikeUtf16Mark(Written(leaveOut).from(0)))
        pieces.emplace_back(Utf8Mark, 3);
    Written written(leaveOut);
    // An entry's id, ':' and title stand together in the bytes, unless the
    // entry has no separator (an empty id): then ':' is a piece of its own.
    // Entries that follow one another in the bytes, each line ended by
    // "\r\n" there as here, are one piece with their line ends: a list read
    // from a file and little changed since is a few pieces, not one per
    // entry.
    for (qsizetype i = written.from(0); i < this->size();) {
        const Place at = place(i);
        i = written.from(i + 1);
        if (at.titleStart == at.idStart)
            pieces.emplace_back(Separator, 1);
        quint32 end = at.titleEnd;
        while (i < this->size()) {
            const Place next = place(i);
            const bool follows = next.titleStart != next.idStart && next.idStart == end + 2 && bytes[end] == '\r'
                && bytes[end + 1] == '\n';
            if (!follows)
                break;
            end = next.titleEnd;
            i = written.from(i + 1);
        }
        // The line end that follows in the bytes is taken along.
        if (qsizetype(end) + 2 <= m_bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') {
            pieces.emplace_back(bytes + at.idStart, qsizetype(end + 2 - at.idStart));
        } else {
            pieces.emplace_back(bytes + at.idStart, qsizetype(end - at.idStart));
            pieces.emplace_back(LineEnd, 2);
        }
    }
    return pieces;
}

QByteArray NoteIndex::toIndexBytes() const
{
    QByteArray out;
    out.reserve(indexBytesSize());
    for (const QByteArrayView piece : toIndexPieces())
        out.append(piece);
    return out;
}

bool operator==(const NoteIndex &a, const NoteIndex &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.idUtf8(i) != b.idUtf8(i) || a.titleUtf8(i) != b.titleUtf8(i))
            return false;
    return true;
}

} // namespace qb
