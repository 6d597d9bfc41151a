#include "noteindex.h"

#include "fserror.h"
#include "largepages.h"
#include "storeformats.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qb {

namespace {

// The first CR or LF at or after p, or end; nonAscii tells whether a byte
// before it is not ASCII.
const char *findLineEnd(const char *p, const char *end, bool &nonAscii)
{
    unsigned high = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
        const unsigned h = unsigned(_mm_movemask_epi8(chunk));
        if (mask) {
            const int j = std::countr_zero(mask);
            nonAscii = (high | (h & ((1u << j) - 1))) != 0;
            return p + j;
        }
        high |= h;
    }
#endif
    for (; p < end && *p != '\r' && *p != '\n'; ++p)
        high |= uchar(*p) & 0x80u;
    nonAscii = high != 0;
    return p;
}

bool holdsLineBreak(QByteArrayView bytes)
{
    bool nonAscii;
    return findLineEnd(bytes.data(), bytes.data() + bytes.size(), nonAscii) != bytes.data() + bytes.size();
}

// Offsets into the bytes are 32 bits wide.
void checkIndexSize(qsizetype bytes)
{
    if (quint64(bytes) >= std::numeric_limits<quint32>::max())
        throw FsError(QStringLiteral("The note index is larger than 4 GB and cannot be held."));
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

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    auto continuation = [](uchar b) { return (b & 0xC0) == 0x80; };
    while (p < end) {
#ifdef __SSE2__
        // Runs of ASCII, sixteen bytes at a time.
        while (end - p >= 16 && !_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))))
            p += 16;
        if (p == end)
            break;
#endif
        const uchar b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        // The second byte's range depends on the first: this keeps out
        // overlong forms, surrogates and code points above U+10FFFF.
        uchar low = 0x80, high = 0xBF;
        qsizetype length;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (qsizetype k = 2; k < length; ++k)
            if (!continuation(p[k]))
                return false;
        p += length;
    }
    return true;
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

NoteIndex::Span NoteIndex::appendEntry(QByteArrayView id, QByteArrayView title)
{
    checkIndexSize(m_bytes.size() + id.size() + title.size() + 1);
    Span s;
    s.idStart = quint32(m_bytes.size());
    m_bytes.append(id);
    m_bytes.append(':');
    s.titleStart = quint32(m_bytes.size());
    m_bytes.append(title);
    s.titleEnd = quint32(m_bytes.size());
    return s;
}

void NoteIndex::append(QStringView id, QStringView title)
{
    const QByteArray idBytes = utf8OfText(id);
    const QByteArray titleBytes = utf8OfText(title);
    m_version = nextVersion();
    m_mayHoldLineBreak = m_mayHoldLineBreak || holdsLineBreak(idBytes) || holdsLineBreak(titleBytes);
    m_spans.push_back(appendEntry(idBytes, titleBytes));
}

void NoteIndex::setTitle(qsizetype i, QStringView title)
{
    const QByteArray utf8 = utf8OfText(title);
    m_version = nextVersion();
    m_mayHoldLineBreak = m_mayHoldLineBreak || holdsLineBreak(utf8);
    Span &s = m_spans[size_t(i)];
    if (utf8.size() <= qsizetype(s.titleEnd - s.titleStart)) {
        // Fits where the old title was: overwrite in place.
        std::memcpy(m_bytes.data() + s.titleStart, utf8.constData(), size_t(utf8.size()));
        s.titleEnd = s.titleStart + quint32(utf8.size());
        return;
    }
    // The id lies in the bytes, which the append may move.
    const QByteArray id = idUtf8(i).toByteArray();
    s = appendEntry(id, utf8);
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
}

NoteIndex NoteIndex::fromIndexBytes(QByteArray bytes)
{
    // UTF-16 files, and UTF-8 ones that are not well-formed, go through the
    // decoder; the rest is kept as it stands, past the byte-order marks.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return fromIndexText(decodeIndexBytes(bytes));
    qsizetype from = 0;
    while (bytes.size() - from >= 3 && std::memcmp(bytes.constData() + from, "\xEF\xBB\xBF", 3) == 0)
        from += 3;
    bool wellFormed = true;
    NoteIndex list = fromUtf8(bytes, from, &wellFormed);
    if (!wellFormed)
        return fromIndexText(decodeIndexBytes(bytes));
    return list;
}

NoteIndex NoteIndex::fromIndexText(QStringView text)
{
    return fromUtf8(utf8OfText(text), 0, nullptr);
}

NoteIndex NoteIndex::fromUtf8(QByteArray bytes, qsizetype from, bool *wellFormed)
{
    checkIndexSize(bytes.size());
    NoteIndex list;
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    // Most lines hold a short id and a title: a guess that spares the
    // vector most of its regrowth (pages reserved and never used cost no memory).
    list.m_spans.reserve(size_t((bytes.size() - from) / 16 + 16));
    adviseLargePages(list.m_spans.data(), list.m_spans.capacity() * sizeof(Span));
    const char *p = begin + from;
    while (p < end) {
        const char *const lineStart = p;
        bool nonAscii;
        const char *const lineEnd = findLineEnd(p, end, nonAscii);
        // Line ends are ASCII: a line holds whole characters or is not
        // well-formed, and the bytes are when each line is.
        if (nonAscii && wellFormed && *wellFormed
            && !isWellFormedUtf8(QByteArrayView(lineStart, lineEnd - lineStart)))
            *wellFormed = false;
        const void *colon = std::memchr(lineStart, ':', size_t(lineEnd - lineStart));
        Span s;
        s.idStart = quint32(lineStart - begin);
        s.titleStart = colon ? quint32(static_cast<const char *>(colon) + 1 - begin) : s.idStart;
        s.titleEnd = quint32(lineEnd - begin);
        list.m_spans.push_back(s);
        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n' && (p == lineEnd || p[-1] == '\r'))
            ++p;
    }
    list.m_bytes = std::move(bytes);
    return list;
}

QByteArray NoteIndex::toIndexBytes() const
{
    if (m_mayHoldLineBreak) {
        for (qsizetype i = 0; i < size(); ++i) {
            if (holdsLineBreak(idUtf8(i)) || holdsLineBreak(titleUtf8(i)))
                throw FsError(QStringLiteral("The note \"%1\" has a line break in its id or title; the note index "
                                             "was not written.")
                                  .arg(id(i)));
        }
    }
    qsizetype total = 0;
    for (const Span &s : m_spans)
        total += qsizetype(s.titleEnd - s.idStart) + (s.titleStart == s.idStart ? 3 : 2);
    QByteArray out(total, Qt::Uninitialized);
    char *p = out.data();
    const char *const bytes = m_bytes.constData();
    // An entry's id, ':' and title stand together in the bytes, unless the
    // entry has no separator (an empty id): then ':' is written here.
    for (const Span &s : m_spans) {
        if (s.titleStart == s.idStart)
            *p++ = ':';
        const size_t n = s.titleEnd - s.idStart;
        std::memcpy(p, bytes + s.idStart, n);
        p += n;
        *p++ = '\r';
        *p++ = '\n';
    }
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
