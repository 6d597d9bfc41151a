#include "noteindex.h"

#include "fserror.h"

#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace qb {

namespace {

// The first CR or LF at or after p, or end.
const char16_t *findLineEnd(const char16_t *p, const char16_t *end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        if (mask)
            return p + (std::countr_zero(unsigned(mask)) / 2);
    }
#endif
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

bool holdsLineBreak(QStringView text)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.data());
    return findLineEnd(begin, begin + text.size()) != begin + text.size();
}

} // namespace

void adviseLargePages(void *data, size_t size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

quint64 NoteIndex::nextVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

qsizetype NoteIndex::positionOfId(QStringView wanted) const
{
    for (qsizetype i = 0; i < size(); ++i)
        if (id(i) == wanted)
            return i;
    return -1;
}

NoteIndex::Span NoteIndex::appendText(QStringView id, QStringView title)
{
    Span s;
    s.idStart = quint32(m_text.size());
    m_text.append(id);
    m_text.append(u':');
    s.titleStart = quint32(m_text.size());
    m_text.append(title);
    s.titleEnd = quint32(m_text.size());
    return s;
}

void NoteIndex::append(QStringView id, QStringView title)
{
    m_version = nextVersion();
    m_spans.push_back(appendText(id, title));
}

void NoteIndex::setTitle(qsizetype i, QStringView title)
{
    m_version = nextVersion();
    Span &s = m_spans[size_t(i)];
    if (title.size() <= qsizetype(s.titleEnd - s.titleStart)) {
        // Fits where the old title was: overwrite in place.
        std::copy(title.begin(), title.end(), m_text.begin() + s.titleStart);
        s.titleEnd = s.titleStart + quint32(title.size());
        return;
    }
    // Both may lie in m_text, which the append may move.
    const QString id = this->id(i).toString();
    const QString copy = title.toString();
    s = appendText(id, copy);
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

NoteIndex NoteIndex::fromIndexText(QString text)
{
    NoteIndex list;
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    // Most lines hold a short id and a title: a guess that spares the
    // vector most of its regrowth (pages reserved and never used cost no memory).
    list.m_spans.reserve(size_t(text.size() / 16 + 16));
    const char16_t *p = begin;
    while (p < end) {
        const char16_t *const lineStart = p;
        const char16_t *const lineEnd = findLineEnd(p, end);
        const char16_t *colon = std::find(lineStart, lineEnd, u':');
        Span s;
        s.idStart = quint32(lineStart - begin);
        s.titleStart = colon != lineEnd ? quint32(colon + 1 - begin) : s.idStart;
        s.titleEnd = quint32(lineEnd - begin);
        list.m_spans.push_back(s);
        p = lineEnd;
        if (p < end && *p == u'\r')
            ++p;
        if (p < end && *p == u'\n' && (p == lineEnd || p[-1] == u'\r'))
            ++p;
    }
    list.m_text = std::move(text);
    return list;
}

namespace {

// Writes the ASCII units at the start of the text as bytes, eight at a time,
// up to the first unit that is not ASCII or is a line break. Returns how
// many units it wrote.
qsizetype appendAsciiRun(char *&out, const char16_t *p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; n - i >= 8; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)),
                                          _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(chunk, high), _mm_setzero_si128()),
                                                        _mm_set1_epi16(-1)));
        if (_mm_movemask_epi8(stop))
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(chunk, chunk));
        out += 8;
    }
#endif
    for (; i < n && p[i] < 0x80 && p[i] != u'\r' && p[i] != u'\n'; ++i)
        *out++ = char(p[i]);
    return i;
}

} // namespace

QByteArray NoteIndex::toIndexBytes() const
{
    qsizetype chars = 0;
    for (const Span &s : m_spans)
        chars += (s.titleEnd - s.idStart) + 3;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray out(utf8.requiredSpace(chars), Qt::Uninitialized);
    adviseLargePages(out.data(), size_t(out.size()));
    char *p = out.data();
    const char16_t *const text = reinterpret_cast<const char16_t *>(m_text.constData());
    // An entry's id, ':' and title stand together in the text, unless the
    // entry has no separator (an empty id): then ':' is written here.
    for (const Span &s : m_spans) {
        const qsizetype from = s.titleStart == s.idStart ? s.titleStart : s.idStart;
        if (s.titleStart == s.idStart)
            *p++ = ':';
        const qsizetype n = qsizetype(s.titleEnd) - from;
        // Mostly ASCII: copied as it stands. From the first other unit on
        // the encoder takes over; an ASCII unit before it leaves it nothing
        // half done, so the bytes are those of encoding the entry at once.
        const qsizetype ascii = appendAsciiRun(p, text + from, n);
        if (ascii < n) {
            const QStringView rest(text + from + ascii, n - ascii);
            if (holdsLineBreak(rest)) {
                const QStringView entryId = s.titleStart == s.idStart ? QStringView() : QStringView(text + s.idStart, s.titleStart - 1 - s.idStart);
                throw FsError(QStringLiteral("The note \"%1\" has a line break in its id or title; the note index "
                                             "was not written.")
                                  .arg(entryId));
            }
            p = utf8.appendToBuffer(p, rest);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.constData());
    return out;
}

bool operator==(const NoteIndex &a, const NoteIndex &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.id(i) != b.id(i) || a.title(i) != b.title(i))
            return false;
    return true;
}

} // namespace qb
