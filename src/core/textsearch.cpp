// SPDX-License-Identifier: GPL-3.0-or-later
#include "textsearch.h"

#include "fileaccess.h"
#include "storeformats.h"
#include "titlesearch.h"

#include <QChar>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// AVX2 where the processor has it; not with MinGW, whose GCC may keep
// 32-byte values at stack places Windows aligns to 16 bytes only.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define QB_WIDE_SCAN 1
#include <immintrin.h>
#endif

namespace qb {

namespace {

// Each UTF-16 unit's folded form as UTF-8 bytes, built once per kind of
// folding: `offsets[u]` to `offsets[u + 1]` in `bytes`.
struct FoldTable {
    std::vector<quint32> offsets;
    QByteArray bytes;
    char ascii[128];  // the folded byte of each ASCII unit (always one)
    qsizetype longest = 4; // the most bytes one unit or pair folds to
};

// Letters that no decomposition takes apart, spelled as a reader of the
// language would type them without their marks.
QString spelledOut(char16_t c)
{
    switch (c) {
    case u'ß': case u'ẞ': return QStringLiteral("ss");
    case u'æ': case u'Æ': return QStringLiteral("ae");
    case u'œ': case u'Œ': return QStringLiteral("oe");
    case u'ø': case u'Ø': return QStringLiteral("o");
    case u'ł': case u'Ł': return QStringLiteral("l");
    case u'đ': case u'Đ': case u'ð': case u'Ð': return QStringLiteral("d");
    case u'þ': case u'Þ': return QStringLiteral("th");
    case u'ı': return QStringLiteral("i");
    case u'ħ': case u'Ħ': return QStringLiteral("h");
    default: return {};
    }
}

FoldTable makeFoldTable(bool ignoreAccents)
{
    FoldTable t;
    t.offsets.resize(65537);
    t.bytes.reserve(200000);
    for (unsigned u = 0; u < 65536; ++u) {
        t.offsets[u] = quint32(t.bytes.size());
        const char16_t c = char16_t(u);
        if (QChar::isSurrogate(c))
            continue; // pairs are copied as they stand (see appendFolded)
        QString folded;
        if (!ignoreAccents) {
            folded = QString(QChar(QChar::toUpper(c)));
        } else {
            QString spelled = spelledOut(c);
            if (spelled.isEmpty()) {
                const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
                for (const QChar d : decomposed) {
                    const QChar::Category cat = d.category();
                    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                        || cat == QChar::Mark_Enclosing)
                        continue;
                    spelled += d;
                }
            }
            // The spelling is upper-cased as the title search does it, and
            // again decomposed: an upper case letter may decompose where its
            // lower case did not.
            for (const QChar d : spelled) {
                const char16_t up = QChar::toUpper(d.unicode());
                const QString again = QString(QChar(up)).normalized(QString::NormalizationForm_KD);
                for (const QChar e : again) {
                    const QChar::Category cat = e.category();
                    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                        || cat == QChar::Mark_Enclosing)
                        continue;
                    folded += QChar(QChar::toUpper(e.unicode()));
                }
            }
        }
        t.bytes += folded.toUtf8();
    }
    t.offsets[65536] = quint32(t.bytes.size());
    for (unsigned u = 0; u < 65536; ++u)
        t.longest = std::max<qsizetype>(t.longest, t.offsets[u + 1] - t.offsets[u]);
    for (unsigned u = 0; u < 128; ++u) {
        Q_ASSERT(t.offsets[u + 1] - t.offsets[u] == 1);
        t.ascii[u] = t.bytes[t.offsets[u]];
    }
    return t;
}

const FoldTable &foldTable(bool ignoreAccents)
{
    static const FoldTable plain = makeFoldTable(false);
    if (!ignoreAccents)
        return plain;
    static const FoldTable accents = makeFoldTable(true);
    return accents;
}

inline void appendCodePoint(QByteArray &out, char32_t c)
{
    char b[4];
    int n;
    if (c < 0x80) {
        b[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = char(0xC0 | (c >> 6));
        b[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = char(0xE0 | (c >> 12));
        b[1] = char(0x80 | ((c >> 6) & 0x3F));
        b[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = char(0xF0 | (c >> 18));
        b[1] = char(0x80 | ((c >> 12) & 0x3F));
        b[2] = char(0x80 | ((c >> 6) & 0x3F));
        b[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

// The segment that the search of one text starts at: below this many bytes
// one thread is quicker than starting another.
constexpr qint64 ParallelFromBytes = 8 << 20;

// How many searches are kept for the next keystroke.
constexpr size_t RecentSearches = 8;
// Hits few enough to be kept in memory of their own size.
constexpr size_t FewHits = 16384;

// Gives `v` room for n items, written once (its items are dropped): its
// pages are mapped now, not when a keystroke first writes there.
template <typename T>
void makeRoom(std::vector<T> &v, size_t n)
{
    if (v.capacity() >= n)
        return;
    v.resize(n);
    v.clear();
}

} // namespace

void appendFolded(QByteArray &out, QStringView text, bool ignoreAccents)
{
    const FoldTable &t = foldTable(ignoreAccents);
    const quint32 *off = t.offsets.data();
    const char *pool = t.bytes.constData();
    // Written through a pointer into room made beforehand: a unit takes up
    // to three bytes, a pair four, a spelled-out letter or a decomposition
    // up to t.longest; the room grows when a long one comes.
    qsizetype used = out.size();
    qsizetype room = used + text.size() * 3 + t.longest;
    out.resize(room);
    char *o = out.data() + used;
    char *limit = out.data() + room;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *const end = p + text.size();
    while (p < end) {
        if (limit - o < t.longest) {
            used = o - out.data();
            room = used + (end - p) * 3 + 2 * t.longest;
            out.resize(room);
            o = out.data() + used;
            limit = out.data() + room;
        }
        const char16_t c = *p;
        if (c < 0x80) {
            *o++ = t.ascii[c];
            ++p;
            continue;
        }
        char32_t point;
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            // No case and no decomposition beyond the first plane that the
            // title search would fold: copied as it stands.
            point = QChar::surrogateToUcs4(c, p[1]);
            p += 2;
        } else if (QChar::isSurrogate(c)) {
            point = 0xFFFD;
            ++p;
        } else {
            const quint32 n = off[c + 1] - off[c];
            std::memcpy(o, pool + off[c], n);
            o += n;
            ++p;
            continue;
        }
        QByteArray bytes;
        appendCodePoint(bytes, point);
        std::memcpy(o, bytes.constData(), size_t(bytes.size()));
        o += bytes.size();
    }
    out.resize(o - out.data());
}

bool appendFoldedUtf8(QByteArray &out, QByteArrayView utf8, bool ignoreAccents, bool lineBreaks)
{
    const FoldTable &t = foldTable(ignoreAccents);
    const quint32 *off = t.offsets.data();
    const char *pool = t.bytes.constData();
    const qsizetype before = out.size();
    // As in appendFolded: room made beforehand, grown when a long folding
    // comes (a character of two bytes or more may fold to t.longest). A
    // short text (a title) gets room for the longest folding of each of its
    // characters at once.
    qsizetype used = before;
    const qsizetype enough = utf8.size() * std::max<qsizetype>(4, (t.longest + 1) / 2);
    const bool roomy = enough <= 4096;
    qsizetype room = used + (roomy ? enough : utf8.size() + t.longest);
    out.resize(room);
    char *o = out.data() + used;
    char *limit = out.data() + room;
    const uchar *p = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = p + utf8.size();
    auto continuation = [&](qsizetype i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        if (!roomy && limit - o < t.longest) {
            used = o - out.data();
            room = used + (end - p) * 2 + 2 * t.longest;
            out.resize(room);
            o = out.data() + used;
            limit = out.data() + room;
        }
        const uchar b = *p;
        if (b < 0x80) {
            if (b == '\r' && lineBreaks) {
                *o++ = '\n';
                p += p + 1 < end && p[1] == '\n' ? 2 : 1;
            } else {
                *o++ = t.ascii[b];
                ++p;
            }
            continue;
        }
        char32_t c;
        qsizetype length;
        if (b >= 0xC2 && b <= 0xDF && continuation(1)) {
            c = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF && continuation(1) && continuation(2)) {
            c = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
                break; // too long a form, or half a pair
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
            c = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF)
                break;
            // Beyond the first plane: copied as it stands (see appendFolded).
            std::memcpy(o, p, 4);
            o += 4;
            p += 4;
            continue;
        } else {
            break;
        }
        const quint32 n = off[c + 1] - off[c];
        std::memcpy(o, pool + off[c], n);
        o += n;
        p += length;
    }
    if (p < end) {
        out.resize(before);
        return false;
    }
    out.resize(o - out.data());
    return true;
}

void appendFoldedNote(QByteArray &out, const QByteArray &fileBytes, bool ignoreAccents)
{
    QByteArrayView text(fileBytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3); // the one mark noteTextFromBytes drops
    if (!appendFoldedUtf8(out, text, ignoreAccents, true))
        appendFolded(out, noteTextFromBytes(fileBytes), ignoreAccents);
}

QByteArray foldForSearch(QStringView text, bool ignoreAccents)
{
    QByteArray out;
    appendFolded(out, text, ignoreAccents);
    return out;
}

FileMark fileMark(const QString &storePath)
{
#ifdef Q_OS_UNIX
    struct stat st;
    FileMark m;
    if (::lstat(QFile::encodeName(nativePath(storePath)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return m;
    m.size = st.st_size;
    m.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    m.file = quint64(st.st_ino);
    return m;
#else
    const QFileInfo info(nativePath(storePath));
    FileMark m;
    if (!info.exists() || info.isSymLink())
        return m;
    m.size = info.size();
    m.modified = info.lastModified().toMSecsSinceEpoch();
    m.changed = info.metadataChangeTime().toMSecsSinceEpoch();
    return m;
#endif
}

// --- FoldedTexts -----------------------------------------------------------------

void FoldedTexts::roomAtEnd(qsizetype more)
{
    // QByteArray::reserve() reallocates a buffer no one shares in place
    // (a large one is mapped anew, not copied); an append beyond the
    // capacity would copy it into a new one, which for a million notes'
    // text takes seconds. Some virtual machines make the next scan of a
    // buffer mapped anew meet each page as new: squeeze() leaves room so
    // that saves seldom come here.
    const qsizetype needed = m_bytes.size() + more;
    if (needed > m_bytes.capacity())
        m_bytes.reserve(needed + needed / 8 + 4096);
}

void FoldedTexts::squeeze()
{
    // A 64th more than the text stays, untouched (no memory until used),
    // for the texts of the next saves: see roomAtEnd(). Made here by a
    // copy where needed, on the thread that packs or builds the texts.
    const qsizetype size = m_bytes.size();
    const qsizetype room = size / 64 + 4096;
    if (m_bytes.capacity() < size + room) {
        QByteArray larger;
        larger.reserve(size + room);
        larger.append(m_bytes);
        m_bytes.swap(larger);
    }
    m_bytes.resize(size + room);
    m_bytes.squeeze();
    m_bytes.resize(size);
    const size_t segments = m_segments.size() + m_segments.size() / 64 + 64;
    if (m_segments.capacity() > segments) {
        std::vector<Segment> kept;
        kept.reserve(segments);
        kept.assign(m_segments.begin(), m_segments.end());
        m_segments.swap(kept);
    }
}

qint32 FoldedTexts::append(qint32 entry, QByteArrayView folded)
{
    m_segments.push_back({qint64(m_bytes.size()), entry});
    m_bytes.append(folded.data(), folded.size());
    m_bytes.append(char(0xFF));
    return qint32(m_segments.size() - 1);
}

qint32 FoldedTexts::appendTitle(qint32 entry, QByteArrayView utf8, bool ignoreAccents)
{
    m_segments.push_back({qint64(m_bytes.size()), entry});
    if (!appendFoldedUtf8(m_bytes, utf8, ignoreAccents, false))
        appendFolded(m_bytes, textOfUtf8(utf8), ignoreAccents);
    m_bytes.append(char(0xFF));
    return qint32(m_segments.size() - 1);
}

void FoldedTexts::drop(qint32 segment)
{
    Segment &s = m_segments[size_t(segment)];
    if (s.entry < 0)
        return;
    s.entry = -1;
    m_deadBytes += segmentText(segment).size() + 1;
}

QByteArrayView FoldedTexts::segmentText(qint32 segment) const
{
    const qint64 start = m_segments[size_t(segment)].start;
    const qint64 end = size_t(segment) + 1 < m_segments.size() ? m_segments[size_t(segment) + 1].start
                                                                : qint64(m_bytes.size());
    return QByteArrayView(m_bytes.constData() + start, end - start - 1);
}

qint64 FoldedTexts::memoryBytes() const
{
    size_t parts = 0;
    for (const std::vector<Hit> &p : m_parts)
        parts += p.capacity();
    return qint64(m_bytes.capacity()) + qint64(m_segments.capacity() * sizeof(Segment))
        + qint64(parts * sizeof(Hit));
}

void FoldedTexts::clear()
{
    m_bytes.clear();
    m_segments.clear();
    m_deadBytes = 0;
}

int FoldedTexts::scanThreads() const
{
    const unsigned cores = std::thread::hardware_concurrency();
    return m_bytes.size() < ParallelFromBytes || cores < 2 ? 1 : int(std::min(cores, 8u));
}

qint32 FoldedTexts::segmentAt(qint64 offset) const
{
    const auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                                     [](qint64 o, const Segment &s) { return o < s.start; });
    return qint32(it - m_segments.begin()) - 1;
}

namespace {

// How common a byte is in folded text, higher for more common: upper case
// letters by their frequency in English, the lead bytes of UTF-8 (every
// Greek letter starts with one of two) above the bytes that follow them.
struct ByteRanks {
    uchar rank[256];
    ByteRanks()
    {
        for (int b = 0; b < 256; ++b)
            rank[b] = b >= 0xC2 && b <= 0xF4 ? 200 : b >= 0x80 ? 60 : 80;
        const char *byFrequency = " ETAOINSRHLDCUMFPGWYBVKXJQZ";
        for (int i = 0; byFrequency[i]; ++i)
            rank[uchar(byFrequency[i])] = uchar(255 - 5 * i);
        for (const char c : {'\n', ',', '.'})
            rank[uchar(c)] = 150;
        for (char c = '0'; c <= '9'; ++c)
            rank[uchar(c)] = 120;
    }
};

// A needle of two bytes or more, with the two of its bytes that text is
// least likely to hold, and a third (its last or first byte): places are
// tested on those first. The third keeps a word that text holds often,
// such as the start of the needle, from being compared in whole each time.
struct Needle {
    QByteArrayView bytes;
    qsizetype rare1 = 0;
    qsizetype rare2 = 0;
    qsizetype third = 0;
    explicit Needle(QByteArrayView b) : bytes(b)
    {
        static const ByteRanks ranks;
        auto rank = [&](qsizetype i) { return ranks.rank[uchar(b[i])]; };
        for (qsizetype i = 1; i < b.size(); ++i)
            if (rank(i) < rank(rare1))
                rare1 = i;
        rare2 = rare1 == 0 ? 1 : 0;
        for (qsizetype i = 0; i < b.size(); ++i) {
            if (i == rare1)
                continue;
            // Another byte value tells more than the same one again.
            const bool otherValue = b[i] != b[rare1], hadOther = b[rare2] != b[rare1];
            if ((otherValue && !hadOther) || (otherValue == hadOther && rank(i) < rank(rare2)))
                rare2 = i;
        }
        third = b.size() - 1;
        if (third == rare1 || third == rare2)
            third = rare1 == 0 || rare2 == 0 ? (rare1 == 1 || rare2 == 1 ? 2 : 1) : 0;
        third = std::min(third, b.size() - 1); // two bytes: one of the two again
    }
};

#ifdef QB_WIDE_SCAN
// Thirty-two places at a time, where the processor has AVX2. Returns the
// first place of the needle at or after p at which fewer than 31 + the
// needle's size bytes remain, or null when the needle is not there; *p
// is left where the caller goes on.
__attribute__((target("avx2"))) const char *findWide(const char *&p, const char *end, const Needle &needle)
{
    const qsizetype n = needle.bytes.size();
    const __m256i a1 = _mm256_set1_epi8(needle.bytes[needle.rare1]);
    const __m256i a2 = _mm256_set1_epi8(needle.bytes[needle.rare2]);
    const __m256i a3 = _mm256_set1_epi8(needle.bytes[needle.third]);
    for (; end - p >= n + 31; p += 32) {
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + needle.rare1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + needle.rare2));
        const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + needle.third));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(b1, a1), _mm256_cmpeq_epi8(b2, a2)), _mm256_cmpeq_epi8(b3, a3))));
        for (; mask; mask &= mask - 1) {
            const char *at = p + std::countr_zero(mask);
            if (std::memcmp(at, needle.bytes.data(), size_t(n)) == 0)
                return at;
        }
    }
    return nullptr;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The first place of the needle in [p, end), or null. Places are tested
// many at a time on the needle's two rarest bytes; only where both agree
// is the whole needle compared.
const char *findNeedle(const char *p, const char *end, const Needle &needle)
{
    const qsizetype n = needle.bytes.size();
    if (n == 1)
        return static_cast<const char *>(memchr(p, needle.bytes[0], size_t(end - p)));
#ifdef QB_WIDE_SCAN
    if (hasAvx2()) {
        if (const char *at = findWide(p, end, needle))
            return at;
    }
#endif
#ifdef __SSE2__
    const __m128i a1 = _mm_set1_epi8(needle.bytes[needle.rare1]);
    const __m128i a2 = _mm_set1_epi8(needle.bytes[needle.rare2]);
    const __m128i a3 = _mm_set1_epi8(needle.bytes[needle.third]);
    // The last block read ends at end - 1: no byte past the range is read.
    for (; end - p >= n + 15; p += 16) {
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + needle.rare1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + needle.rare2));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + needle.third));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b1, a1), _mm_cmpeq_epi8(b2, a2)), _mm_cmpeq_epi8(b3, a3))));
        for (; mask; mask &= mask - 1) {
            const char *at = p + std::countr_zero(mask);
            if (std::memcmp(at, needle.bytes.data(), size_t(n)) == 0)
                return at;
        }
    }
#endif
    if (end - p < n)
        return nullptr;
    const qsizetype at = QByteArrayView(p, end - p).indexOf(needle.bytes);
    return at < 0 ? nullptr : p + at;
}

} // namespace

void FoldedTexts::scanRange(QByteArrayView needle, qint64 from, qint64 to, std::vector<Hit> &hits) const
{
    // [from, to) starts and ends at segment boundaries.
    const Needle wanted(needle);
    const char *const base = m_bytes.constData();
    qint64 at = from;
    size_t cursor = size_t(segmentAt(from));
    while (at < to) {
        const void *found = findNeedle(base + at, base + to, wanted);
        if (!found)
            break;
        const qint64 offset = static_cast<const char *>(found) - base;
        // Hits come in order: the segment is found by walking on from the
        // last one, or by a binary search when it lies far ahead.
        size_t seg = cursor;
        while (seg + 1 < m_segments.size() && m_segments[seg + 1].start <= offset && seg < cursor + 8)
            ++seg;
        if (seg + 1 < m_segments.size() && m_segments[seg + 1].start <= offset)
            seg = size_t(segmentAt(offset));
        cursor = seg + 1;
        if (m_segments[seg].entry >= 0)
            hits.push_back({qint32(seg), qint32(offset - m_segments[seg].start)});
        // The search goes on at the next text's start, and soon at the
        // starts of those after it: asked of memory ahead (a common needle
        // is found near each start, and the texts lie far apart).
#if defined(__GNUC__) || defined(__clang__)
        if (seg + 8 < m_segments.size())
            __builtin_prefetch(base + m_segments[seg + 8].start);
#endif
        at = seg + 1 < m_segments.size() ? m_segments[seg + 1].start : qint64(m_bytes.size());
    }
}

void FoldedTexts::scanAll(QByteArrayView needle, std::vector<Hit> &hits) const
{
    hits.clear();
    if (m_segments.empty())
        return;
    if (needle.isEmpty()) {
        for (qint32 s = 0; s < qint32(m_segments.size()); ++s)
            if (m_segments[size_t(s)].entry >= 0)
                hits.push_back({s, 0});
        return;
    }
    const qint64 total = m_bytes.size();
    const int threads = scanThreads();
    if (threads == 1) {
        scanRange(needle, 0, total, hits);
        return;
    }
    // Split at segment starts.
    std::vector<qint64> bounds{0};
    for (int part = 1; part < threads; ++part) {
        const qint32 seg = segmentAt(total * part / threads);
        bounds.push_back(std::max(bounds.back(), m_segments[size_t(seg)].start));
    }
    bounds.push_back(total);
    if (m_parts.size() < size_t(threads - 1))
        m_parts.resize(size_t(threads - 1));
    std::vector<std::thread> others;
    for (int part = 1; part < threads; ++part)
        others.emplace_back([&, part] {
            std::vector<Hit> &out = m_parts[size_t(part - 1)];
            out.clear();
            scanRange(needle, bounds[size_t(part)], bounds[size_t(part) + 1], out);
        });
    scanRange(needle, bounds[0], bounds[1], hits);
    for (std::thread &t : others)
        t.join();
    for (int part = 1; part < threads; ++part)
        hits.insert(hits.end(), m_parts[size_t(part - 1)].begin(), m_parts[size_t(part - 1)].end());
}

void FoldedTexts::scanSome(QByteArrayView needle, qsizetype shift, const Hit *from, const Hit *to,
                           std::vector<Hit> &hits) const
{
    const Needle wanted(needle);
    const char *const base = m_bytes.constData();
    // Each text lies far from the last one: its first bytes (four lines
    // of memory: the needle is often found a little further on) are asked
    // of memory several hits ahead, so that they are at hand when it comes.
    constexpr std::ptrdiff_t Ahead = 16;
    auto fetch = [&](const Hit *h) {
        const qint64 at = m_segments[size_t(h->segment)].start + std::max<qint64>(0, h->offset - shift);
#if defined(__GNUC__) || defined(__clang__)
        for (const int line : {0, 64, 128, 191})
            __builtin_prefetch(base + at + line);
#endif
    };
    for (const Hit *h = from; h < to && h < from + Ahead; ++h)
        fetch(h);
    for (const Hit *h = from; h < to; ++h) {
        if (to - h > Ahead)
            fetch(h + Ahead);
        const Segment &seg = m_segments[size_t(h->segment)];
        if (seg.entry < 0)
            continue;
        const QByteArrayView text = segmentText(h->segment);
        if (needle.isEmpty()) {
            hits.push_back({h->segment, 0});
            continue;
        }
        const qsizetype start = std::max<qsizetype>(0, h->offset - shift);
        const char *found = findNeedle(text.data() + start, text.data() + text.size(), wanted);
        if (found)
            hits.push_back({h->segment, qint32(found - (base + seg.start))});
    }
}

void FoldedTexts::scanHits(QByteArrayView needle, qsizetype shift, const std::vector<Hit> &previous,
                           std::vector<Hit> &hits) const
{
    hits.clear();
    // Many hits to look at: two threads (or more) share them.
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t count = previous.size();
    const int threads = count < 20000 || cores < 2 ? 1 : int(std::min(cores, 8u));
    if (threads == 1) {
        scanSome(needle, shift, previous.data(), previous.data() + count, hits);
        return;
    }
    if (m_parts.size() < size_t(threads - 1))
        m_parts.resize(size_t(threads - 1));
    std::vector<std::thread> others;
    const Hit *const first = previous.data();
    for (int part = 1; part < threads; ++part)
        others.emplace_back([&, part] {
            std::vector<Hit> &out = m_parts[size_t(part - 1)];
            out.clear();
            scanSome(needle, shift, first + count * size_t(part) / size_t(threads),
                     first + count * size_t(part + 1) / size_t(threads), out);
        });
    scanSome(needle, shift, first, first + count / size_t(threads), hits);
    for (std::thread &t : others)
        t.join();
    for (int part = 1; part < threads; ++part)
        hits.insert(hits.end(), m_parts[size_t(part - 1)].begin(), m_parts[size_t(part - 1)].end());
}

void FoldedTexts::reserveHits(std::vector<Hit> &hits) const
{
    // A thread's part of the buffer may hold more of its texts than an
    // even share: a quarter more is kept, and beyond that a part grows.
    const size_t count = m_segments.size();
    const size_t threads = size_t(scanThreads());
    makeRoom(hits, count);
    if (m_parts.size() < threads - 1)
        m_parts.resize(threads - 1);
    for (size_t part = 0; part + 1 < threads; ++part)
        makeRoom(m_parts[part], count / threads + count / threads / 4 + 1024);
}

// --- BodyIndex -------------------------------------------------------------------

qint64 BodyIndex::memoryBytes() const
{
    qint64 ids = 0;
    for (const Entry &e : m_entries)
        ids += e.id.capacity() * 2 + 2 * qint64(e.id.size()) + 64; // the entry, its id and its key
    // The hits of recent searches, and the memory kept for the next ones.
    size_t hits = 0;
    for (const Recent &r : m_recent)
        hits += r.hits.capacity();
    for (const std::vector<FoldedTexts::Hit> &s : m_spare)
        hits += s.capacity();
    return m_texts.memoryBytes() + qint64(m_entries.capacity() * sizeof(Entry)) + ids
        + qint64(m_positionOfEntry.capacity() * sizeof(qint32)) + qint64(m_byId.bucket_count() * sizeof(void *))
        + qint64(hits * sizeof(FoldedTexts::Hit));
}

quint64 BodyIndex::firstBytes(std::string_view id)
{
    quint64 packed = 0;
    std::memcpy(&packed, id.data(), std::min<size_t>(id.size(), 8));
    return packed;
}

void BodyIndex::put(const QString &id, QStringView body, const FileMark &mark)
{
    const QByteArray folded = foldForSearch(body, m_ignoreAccents);
    m_texts.roomAtEnd(folded.size() + 1);
    putFolded(id, folded, mark);
}

void BodyIndex::putFolded(const QString &id, QByteArrayView folded, const FileMark &mark, bool readable)
{
    ++m_changes;
    const std::string key = id.toStdString();
    qint32 entry;
    if (const auto it = m_byId.find(std::string_view(key)); it != m_byId.end()) {
        entry = it->second;
        Entry &e = m_entries[size_t(entry)];
        if (e.segment >= 0)
            m_texts.drop(e.segment);
        e.segment = -1;
    } else {
        if (!m_free.empty()) {
            entry = m_free.back();
            m_free.pop_back();
            --m_freeEntries;
        } else {
            entry = qint32(m_entries.size());
            m_entries.emplace_back();
        }
        const auto placed = m_byId.emplace(key, entry).first;
        m_entries[size_t(entry)].key = &placed->first; // a node's key stays where it is
        m_entries[size_t(entry)].idStart = firstBytes(std::string_view(key));
        m_entries[size_t(entry)].idLength = qsizetype(key.size());
        m_entries[size_t(entry)].id = id;
        m_entries[size_t(entry)].used = true;
        m_mapped = false; // a new entry: its position is not known yet
    }
    Entry &e = m_entries[size_t(entry)];
    e.mark = mark;
    if (readable)
        e.segment = m_texts.append(entry, folded);
    packIfWasteful();
}

void BodyIndex::remove(const QString &id)
{
    const auto it = m_byId.find(std::string_view(id.toStdString()));
    if (it == m_byId.end())
        return;
    ++m_changes;
    const qint32 entry = it->second;
    m_byId.erase(it);
    Entry &e = m_entries[size_t(entry)];
    if (e.segment >= 0)
        m_texts.drop(e.segment);
    e = Entry{};
    m_free.push_back(entry);
    ++m_freeEntries;
    if (size_t(entry) < m_positionOfEntry.size())
        m_positionOfEntry[size_t(entry)] = -1;
    packIfWasteful();
}

bool BodyIndex::contains(const QString &id) const
{
    return m_byId.find(std::string_view(id.toStdString())) != m_byId.end();
}

FileMark BodyIndex::markOf(const QString &id) const
{
    const auto it = m_byId.find(std::string_view(id.toStdString()));
    return it == m_byId.end() ? FileMark{} : m_entries[size_t(it->second)].mark;
}

void BodyIndex::packIfWasteful()
{
    // Replaced texts stay behind until they are more than the live ones.
    if (m_texts.deadBytes() < (1 << 20) || m_texts.deadBytes() < m_texts.liveBytes())
        return;
    FoldedTexts packed;
    packed.reserve(m_texts.liveBytes() + m_texts.liveBytes() / 64 + 4096); // with squeeze()'s room: no second copy
    for (qint32 entry = 0; entry < qint32(m_entries.size()); ++entry) {
        Entry &e = m_entries[size_t(entry)];
        if (e.segment >= 0)
            e.segment = packed.append(entry, m_texts.segmentText(e.segment));
    }
    packed.squeeze();
    m_texts = std::move(packed);
    ++m_changes;
}

void BodyIndex::mapPositions(const NoteIndex &notes)
{
    if (m_mapped && m_mappedVersion == notes.version())
        return;
    // A save or a new note leaves the other notes where they stood: each
    // entry's old position is checked first, and only the positions no
    // entry holds now are looked up by id.
    const qsizetype count = notes.size();
    std::vector<bool> covered(size_t(count), false);
    m_positionOfEntry.resize(m_entries.size(), -1);
    for (size_t e = 0; e < m_entries.size(); ++e) {
        qint32 &p = m_positionOfEntry[e];
        // An index read from nothing holds the notes in the list's order:
        // an entry not placed yet is first looked for at its own number.
        if (p < 0)
            p = qint32(e);
        const QByteArrayView id = p < count ? notes.idUtf8(p) : QByteArrayView();
        const Entry &entry = m_entries[e];
        if (entry.used && p < count && !covered[size_t(p)] && id.size() == entry.idLength
            && firstBytes(id) == entry.idStart
            && (id.size() <= 8 || std::string_view(id.data(), size_t(id.size())) == *entry.key))
            covered[size_t(p)] = true;
        else
            p = -1;
    }
    for (qsizetype p = 0; p < count; ++p) {
        if (covered[size_t(p)])
            continue;
        const QByteArrayView id = notes.idUtf8(p);
        const auto it = m_byId.find(std::string_view(id.data(), size_t(id.size())));
        if (it != m_byId.end() && m_positionOfEntry[size_t(it->second)] < 0)
            m_positionOfEntry[size_t(it->second)] = qint32(p);
    }
    // Notes the list no longer holds (deleted, moved away) are forgotten.
    QStringList gone;
    for (size_t e = 0; e < m_entries.size(); ++e)
        if (m_entries[e].used && m_positionOfEntry[e] < 0)
            gone << m_entries[e].id;
    for (const QString &id : gone)
        remove(id);
    m_mapped = true;
    m_mappedVersion = notes.version();
}

void BodyIndex::search(const NoteIndex &notes, QStringView text, std::vector<quint32> &hits)
{
    hits.clear();
    mapPositions(notes);
    const QByteArray needle = foldForSearch(text, m_ignoreAccents);
    if (m_recentChanges != m_changes) {
        forgetSearches(); // texts changed: the recent hits may be wrong
        m_recentChanges = m_changes;
    }
    // The recent search with the fewest hits whose needle this one holds.
    const Recent *from = nullptr;
    qsizetype shift = 0;
    for (const Recent &r : m_recent) {
        const qsizetype at = needle.indexOf(r.needle);
        if (at >= 0 && (!from || r.hits.size() < from->hits.size())) {
            from = &r;
            shift = at;
        }
    }
    // Hits in nearly every text: one pass over the texts in the order they
    // lie in memory is quicker than a visit to each hit (at a million
    // notes, 65-105 ms against 115-140 on one thread).
    if (from && from->hits.size() > size_t(noteCount()) / 4 * 3)
        from = nullptr;
    Recent found;
    found.needle = needle;
    if (!m_spare.empty()) {
        found.hits = std::move(m_spare.back());
        m_spare.pop_back();
    }
    if (from)
        m_texts.scanHits(needle, shift, from->hits, found.hits);
    else
        m_texts.scanAll(needle, found.hits);
    for (const FoldedTexts::Hit &h : found.hits) {
        const qint32 pos = m_positionOfEntry[size_t(m_texts.entryOf(h.segment))];
        if (pos >= 0)
            hits.push_back(quint32(pos));
    }
    if (!std::is_sorted(hits.begin(), hits.end()))
        std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    // Few hits in a large memory: they are kept in a copy of their size
    // (small enough to come from memory used before), and the large memory
    // stays for the next search.
    if (found.hits.size() <= FewHits && found.hits.capacity() > 2 * FewHits) {
        std::vector<FoldedTexts::Hit> few(found.hits.begin(), found.hits.end());
        recycle(std::exchange(found.hits, std::move(few)));
    }

    // Kept: the last few searches, while their memory holds no more hits
    // than the notes (the latest always).
    for (Recent &r : m_recent)
        if (r.needle == needle)
            recycle(std::move(r.hits));
    std::erase_if(m_recent, [&](const Recent &r) { return r.needle == needle; });
    m_recent.push_back(std::move(found));
    size_t kept = 0;
    for (const Recent &r : m_recent)
        kept += r.hits.capacity();
    while (m_recent.size() > 1 && (m_recent.size() > RecentSearches || kept > m_entries.size() + 2 * FewHits)) {
        kept -= m_recent.front().hits.capacity();
        recycle(std::move(m_recent.front().hits));
        m_recent.erase(m_recent.begin());
    }
}

void BodyIndex::forgetSearches()
{
    for (Recent &r : m_recent)
        recycle(std::move(r.hits));
    m_recent.clear();
}

void BodyIndex::recycle(std::vector<FoldedTexts::Hit> &&hits)
{
    // The two largest are kept.
    if (hits.capacity() <= 2 * FewHits)
        return;
    hits.clear();
    m_spare.push_back(std::move(hits));
    std::sort(m_spare.begin(), m_spare.end(), [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); });
    if (m_spare.size() > 2)
        m_spare.erase(m_spare.begin());
}

void BodyIndex::reserveHits()
{
    m_spare.resize(2);
    for (std::vector<FoldedTexts::Hit> &hits : m_spare)
        m_texts.reserveHits(hits);
}

BodyIndex::Marks BodyIndex::marks() const
{
    Marks out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        if (e.used)
            out.emplace_back(e.id, e.mark);
    return out;
}

void BodyIndex::apply(const Changes &changes)
{
    if (changes.group != m_group || changes.ignoreAccents != m_ignoreAccents)
        return;
    for (const QString &id : changes.removed)
        remove(id);
    qsizetype bytes = 0;
    for (const Change &c : changes.put)
        bytes += c.folded.size() + 1;
    m_texts.roomAtEnd(bytes);
    for (const Change &c : changes.put)
        putFolded(c.id, c.folded, c.mark, c.readable);
}

namespace {

// One note's file, if its mark differs from the one known: its folded text
// and mark, or no text when it is missing or cannot be read. False when the
// mark is the known one.
bool readNote(const Store &store, const QString &group, const QString &id,
              const std::unordered_map<QString, FileMark> &known, bool ignoreAccents, BodyIndex::Change &c)
{
    c.id = id;
    try {
        // Taken before the file is read: a change made while it is read
        // shows at the next check.
        c.mark = fileMark(store.notePath(group, id));
        const auto it = known.find(id);
        if (it != known.end() && it->second == c.mark)
            return false;
        if (c.mark.size < 0) {
            c.readable = false; // missing: no text
        } else {
            // The store's reader of whole files, without the stamp a save
            // compares with: the mark above does that here.
            appendFoldedNote(c.folded, readWholeFile(store.notePath(group, id)), ignoreAccents);
        }
    } catch (const FsError &) {
        c.readable = false; // unreadable: skipped until the file changes
    }
    return true;
}

// The notes are read in runs of this many, on several threads; the runs'
// texts are handed on in the list's order, and the readers stay at most a
// few runs ahead of that, so that no more than those are held twice.
constexpr qsizetype NotesPerRun = 256;
constexpr size_t RunsAhead = 16;

// Reads the notes of `notes` whose file's mark differs from `known`, handing
// each to `take` in the list's order (on the calling thread); returns the
// ids `known` holds that `notes` does not list.
QStringList readChanged(const Store &store, const QString &group, const NoteIndex &notes,
                        const BodyIndex::Marks &knownMarks, bool ignoreAccents,
                        const std::function<void(qsizetype, qsizetype)> &progress, const std::atomic<bool> *stop,
                        const std::function<void(BodyIndex::Change &&)> &take)
{
    const qsizetype total = notes.size();
    const std::unordered_map<QString, FileMark> known(knownMarks.begin(), knownMarks.end());
    const size_t runs = size_t((total + NotesPerRun - 1) / NotesPerRun);
    struct Run {
        std::vector<std::pair<qsizetype, BodyIndex::Change>> changes; // by position
        bool ready = false;
    };
    std::vector<Run> done(runs);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;  // the next run a reader takes
    size_t taken = 0; // the runs handed on
    bool stopped = false;
    auto reader = [&] {
        for (;;) {
            size_t run;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || next >= runs || next < taken + RunsAhead; });
                if (stopped || next >= runs)
                    return;
                run = next++;
            }
            std::vector<std::pair<qsizetype, BodyIndex::Change>> changes;
            const qsizetype last = std::min(total, qsizetype(run + 1) * NotesPerRun);
            for (qsizetype p = qsizetype(run) * NotesPerRun; p < last; ++p) {
                if (stop && stop->load(std::memory_order_relaxed))
                    break;
                BodyIndex::Change c;
                if (readNote(store, group, notes.id(p), known, ignoreAccents, c))
                    changes.emplace_back(p, std::move(c));
            }
            {
                std::lock_guard lock(mutex);
                done[run].changes = std::move(changes);
                done[run].ready = true;
            }
            changed.notify_all();
        }
    };
    const unsigned cores = std::thread::hardware_concurrency();
    const int readers = runs < 2 ? 0 : int(std::clamp(cores, 1u, 4u));
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back(reader);
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        for (std::thread &t : threads)
            t.join();
    };

    std::unordered_map<QString, bool> listed;
    listed.reserve(size_t(total));
    for (size_t run = 0; run < runs; ++run) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            finish();
            return {};
        }
        if (progress)
            progress(qsizetype(run) * NotesPerRun, total);
        std::vector<std::pair<qsizetype, BodyIndex::Change>> changes;
        if (readers == 0) {
            const qsizetype last = std::min(total, qsizetype(run + 1) * NotesPerRun);
            for (qsizetype p = qsizetype(run) * NotesPerRun; p < last; ++p) {
                BodyIndex::Change c;
                if (readNote(store, group, notes.id(p), known, ignoreAccents, c))
                    changes.emplace_back(p, std::move(c));
            }
        } else {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done[run].ready; });
            changes = std::move(done[run].changes);
            taken = run + 1;
            lock.unlock();
            changed.notify_all();
        }
        if (stop && stop->load(std::memory_order_relaxed)) {
            finish();
            return {};
        }
        // Every listed id, the unchanged too: an id listed twice is taken
        // once, from its first place.
        qsizetype p = qsizetype(run) * NotesPerRun;
        const qsizetype last = std::min(total, p + NotesPerRun);
        auto change = changes.begin();
        for (; p < last; ++p) {
            const bool first = listed.emplace(notes.id(p), true).second;
            if (change != changes.end() && change->first == p) {
                if (first)
                    take(std::move(change->second));
                ++change;
            }
        }
    }
    finish();
    QStringList removed;
    for (const auto &[id, mark] : known)
        if (listed.find(id) == listed.end())
            removed << id;
    if (progress)
        progress(total, total);
    return removed;
}

} // namespace

BodyIndex::Changes BodyIndex::check(const Store &store, const QString &group, const NoteIndex &notes,
                                    const Marks &known, bool ignoreAccents,
                                    const std::function<void(qsizetype, qsizetype)> &progress,
                                    const std::atomic<bool> *stop)
{
    Changes changes;
    changes.group = group;
    changes.ignoreAccents = ignoreAccents;
    changes.removed = readChanged(store, group, notes, known, ignoreAccents, progress, stop,
                                  [&](Change &&c) { changes.put.push_back(std::move(c)); });
    return changes;
}

BodyIndex BodyIndex::build(const Store &store, const QString &group, const NoteIndex &notes, bool ignoreAccents,
                           const std::function<void(qsizetype, qsizetype)> &progress, const std::atomic<bool> *stop)
{
    // Each text goes into the index as it is read: no second copy of all of them.
    BodyIndex index(group, ignoreAccents);
    // With room for the notes that saves add, as the texts have.
    const size_t room = size_t(notes.size()) + size_t(notes.size()) / 64 + 64;
    index.m_entries.reserve(room);
    index.m_byId.reserve(room);
    readChanged(store, group, notes, {}, ignoreAccents, progress, stop,
                [&](Change &&c) { index.putFolded(c.id, c.folded, c.mark, c.readable); });
    index.m_texts.squeeze();
    // Each note's place in the list, and the memory of the first
    // keystroke's hits, here rather than at that keystroke.
    index.mapPositions(notes);
    index.reserveHits();
    return index;
}

// --- NoteSearch ------------------------------------------------------------------

void NoteSearch::foldTitles(const NoteIndex &notes)
{
    if (m_titlesFolded && m_titlesVersion == notes.version())
        return;
    m_titles.clear();
    qint64 bytes = 0;
    for (qsizetype p = 0; p < notes.size(); ++p)
        bytes += notes.titleUtf8(p).size() + 1;
    m_titles.reserve(bytes + bytes / 4 + 4096);
    for (qsizetype p = 0; p < notes.size(); ++p)
        m_titles.appendTitle(qint32(p), notes.titleUtf8(p), true);
    m_titlesFolded = true;
    m_titlesVersion = notes.version();
}

void NoteSearch::reserveHits(const NoteIndex &notes, const SearchOptions &options)
{
    if (options.ignoreAccents)
        foldTitles(notes);
    // A little more than the notes: a note or two added takes nothing new.
    const size_t room = size_t(notes.size()) + size_t(notes.size()) / 8 + 1024;
    makeRoom(m_titleHits, room);
    makeRoom(m_bodyHits, room);
    makeRoom(m_union, room);
    m_titleSearch.reserve(qsizetype(room));
    if (options.ignoreAccents)
        m_titles.reserveHits(m_found);
}

void NoteSearch::run(const NoteIndex &notes, QStringView text, const SearchOptions &options, BodyIndex *bodies,
                     std::vector<quint32> &hits)
{
    hits.clear();
    if (text.isEmpty()) {
        forget();
        return;
    }
    if (options.ignoreAccents) {
        foldTitles(notes);
        m_titles.scanAll(foldForSearch(text, true), m_found);
        m_titleHits.clear();
        for (const FoldedTexts::Hit &h : m_found)
            m_titleHits.push_back(quint32(m_titles.entryOf(h.segment)));
    } else {
        m_titleSearch.run(notes, text, m_titleHits);
    }
    const bool withBodies = options.textToo && bodies && bodies->ignoresAccents() == options.ignoreAccents;
    if (!withBodies) {
        hits.assign(m_titleHits.begin(), m_titleHits.end());
        return;
    }
    bodies->search(notes, text, m_bodyHits);
    // Into the larger memory: the caller's, or the one taken beforehand
    // (handed over at the first search, the caller's kept in its place).
    if (hits.capacity() < m_union.capacity())
        hits.swap(m_union);
    hits.clear();
    std::set_union(m_titleHits.begin(), m_titleHits.end(), m_bodyHits.begin(), m_bodyHits.end(),
                   std::back_inserter(hits));
}

void NoteSearch::forget()
{
    m_titleSearch.forget();
}

} // namespace qb
