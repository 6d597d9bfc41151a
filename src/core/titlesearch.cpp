// SPDX-License-Identifier: GPL-3.0-or-later
#include "titlesearch.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <thread>

#include "simd.h"

namespace qb {

namespace {

// The mapping of every UTF-16 unit, built once: a search looks each title
// character up instead of asking the Unicode tables.
const std::array<char16_t, 65536> &upperTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<char16_t, 65536>>();
        for (unsigned c = 0; c < 65536; ++c)
            (*t)[c] = QChar::toUpper(char16_t(c));
        return t;
    }();
    return *table;
}

} // namespace

QString upperSimple(QStringView text)
{
    const auto &up = upperTable();
    QString out(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : text)
        *o++ = up[c.unicode()];
    return out;
}

namespace {

// The code point of the well-formed UTF-8 sequence at p; p moves past it.
inline char32_t decodeUtf8(const uchar *&p)
{
    const uchar b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    if (b < 0xE0) {
        const char32_t c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return c;
    }
    if (b < 0xF0) {
        const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
        return c;
    }
    const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
        | (p[3] & 0x3F);
    p += 4;
    return c;
}

// The first byte of a code point's UTF-8 form.
uchar leadByte(char32_t c)
{
    if (c < 0x80)
        return uchar(c);
    if (c < 0x800)
        return uchar(0xC0 | (c >> 6));
    if (c < 0x10000)
        return uchar(0xE0 | (c >> 12));
    return uchar(0xF0 | (c >> 18));
}

// One search text, upper-cased, matched against titles kept as UTF-8.
// Upper-casing maps each UTF-16 unit on its own, so a character beyond
// U+FFFF (two units, neither of which has a case) matches only itself.
// Titles are looked at only where a character can start the text: bytes
// that lead a character whose upper case is the text's first, and, when
// those are all ASCII, followed by one leading the second.
class Matcher {
public:
    explicit Matcher(QStringView text) : m_up(upperTable()), m_needle(upperSimple(text))
    {
        for (qsizetype i = 0; i < m_needle.size(); ++i) {
            const QChar c = m_needle[i];
            if (c.isHighSurrogate() && i + 1 < m_needle.size() && m_needle[i + 1].isLowSurrogate()) {
                m_points.push_back(QChar::surrogateToUcs4(c, m_needle[i + 1]));
                ++i;
            } else if (c.isSurrogate()) {
                // Half a pair cannot be typed, and no code point matches it:
                // such a text is looked for in the decoded titles.
                m_wholeUnits = true;
            } else {
                m_points.push_back(c.unicode());
            }
        }
        if (m_wholeUnits)
            return;
        auto allAscii = [](const std::vector<char32_t> &points) {
            return std::all_of(points.begin(), points.end(), [](char32_t c) { return c < 0x80; });
        };
        const std::vector<char32_t> first = pointsUpperCasingTo(m_points[0]);
        m_firstCount = leadBytes(first, m_first);
        bool placeIsMatch = m_firstCount > 0 && allAscii(first) && m_points.size() <= 2;
        if (m_points.size() > 1 && allAscii(first) && m_firstCount > 0) {
            const std::vector<char32_t> second = pointsUpperCasingTo(m_points[1]);
            m_secondCount = leadBytes(second, m_second);
            placeIsMatch = placeIsMatch && m_secondCount > 0 && allAscii(second);
        }
#if QUILLBOX_SSE2
        m_firstBytes = Bytes(m_first, m_firstCount);
        m_secondBytes = m_secondCount > 0 ? Bytes(m_second, m_secondCount) : m_firstBytes;
        // A text of one or two characters, each of which only ASCII letters
        // upper-case to: a place the bytes point to is a match.
        m_placeIsMatch = placeIsMatch;
#else
        Q_UNUSED(placeIsMatch);
#endif
    }

    // Whether the title holds the text. The title's bytes may be read up to
    // bytesEnd, past its own end. Unless they are known to be well-formed
    // UTF-8 (checked), they are looked at first: a title of another
    // encoding is decoded as it is shown.
    bool matches(QByteArrayView title, const char *bytesEnd, bool checked) const
    {
        const uchar *p = reinterpret_cast<const uchar *>(title.data());
        const uchar *const end = p + title.size();
        if (m_wholeUnits || (!checked && !title.isValidUtf8()))
            return upperSimple(textOfUtf8(title)).contains(m_needle);
        // Every code point takes at least one byte.
        if (title.size() < qsizetype(m_points.size()))
            return false;
#if QUILLBOX_SSE2
        if (m_firstCount > 0) {
            const bool two = m_secondCount > 0;
            // Both loads stay inside the bytes.
            auto roomFor = [bytesEnd](const uchar *at) { return bytesEnd - reinterpret_cast<const char *>(at) >= 17; };
            for (; p < end && roomFor(p); p += 16) {
                __m128i eq = m_firstBytes.matches(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
                if (two)
                    eq = _mm_and_si128(eq, m_secondBytes.matches(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1))));
                unsigned mask = unsigned(_mm_movemask_epi8(eq));
                // Places past the title, and for two characters the place
                // whose second byte is the title's end.
                const qsizetype places = end - p - (two ? 1 : 0);
                if (places < 16)
                    mask &= (1u << std::max<qsizetype>(places, 0)) - 1;
                if (mask && m_placeIsMatch)
                    return true;
                // A byte that leads a character never continues one: each
                // place found is the start of a character.
                for (; mask; mask &= mask - 1)
                    if (matchesAt(p + std::countr_zero(mask), end))
                        return true;
            }
        }
#endif
        for (; p < end; ++p)
            if ((*p & 0xC0) != 0x80 && matchesAt(p, end))
                return true;
        return false;
    }

private:
    char32_t upper(char32_t c) const { return c < 0x10000 ? char32_t(m_up[c]) : c; }

    // Whether the text stands in the title from the character at p on.
    bool matchesAt(const uchar *p, const uchar *end) const
    {
        for (const char32_t wanted : m_points) {
            if (p >= end || upper(decodeUtf8(p)) != wanted)
                return false;
        }
        return true;
    }

    // The code points whose upper case is c, the surrogates left out.
    std::vector<char32_t> pointsUpperCasingTo(char32_t c) const
    {
        if (c >= 0x10000)
            return {c};
        std::vector<char32_t> points;
        for (char32_t u = 0; u < 0x10000; ++u)
            if (m_up[u] == c && !QChar::isSurrogate(u))
                points.push_back(u);
        return points;
    }

    // The distinct bytes that lead those code points, or 0 when there are
    // more than fit: then every place is looked at.
    static int leadBytes(const std::vector<char32_t> &points, std::array<uchar, 4> &bytes)
    {
        int count = 0;
        for (const char32_t c : points) {
            const uchar b = leadByte(c);
            if (std::find(bytes.begin(), bytes.begin() + count, b) != bytes.begin() + count)
                continue;
            if (count == int(bytes.size()))
                return 0;
            bytes[size_t(count++)] = b;
        }
        return count;
    }

#if QUILLBOX_SSE2
    // Up to four bytes to compare sixteen bytes with at once; unused slots
    // repeat the first.
    struct Bytes {
        __m128i b0, b1, b2, b3;
        Bytes() = default;
        Bytes(const std::array<uchar, 4> &bytes, int count)
            : b0(_mm_set1_epi8(char(bytes[0]))), b1(_mm_set1_epi8(char(bytes[size_t(count > 1 ? 1 : 0)]))),
              b2(_mm_set1_epi8(char(bytes[size_t(count > 2 ? 2 : 0)]))),
              b3(_mm_set1_epi8(char(bytes[size_t(count > 3 ? 3 : 0)])))
        {
        }
        __m128i matches(__m128i chunk) const
        {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, b0), _mm_cmpeq_epi8(chunk, b1)),
                                _mm_or_si128(_mm_cmpeq_epi8(chunk, b2), _mm_cmpeq_epi8(chunk, b3)));
        }
    };
#endif

    const std::array<char16_t, 65536> &m_up;
    const QString m_needle;
    std::vector<char32_t> m_points;
    bool m_wholeUnits = false;
    std::array<uchar, 4> m_first{}, m_second{};
    int m_firstCount = 0, m_secondCount = 0;
#if QUILLBOX_SSE2
    Bytes m_firstBytes, m_secondBytes;
    bool m_placeIsMatch = false;
#endif
};

// Below this many titles one thread is quicker than starting another.
constexpr qsizetype ParallelFrom = 50000;

// Puts into `hits` the hits among the candidates: the positions
// 0..count-1 of the list, or those in `within` (ascending) when given; in
// ascending order. Each thread collects into one of `parts`, whose memory
// is used again from run to run: fresh memory costs a page fault per 4 KiB.
void collectHits(const NoteIndex &notes, const Matcher &matcher, const std::vector<quint32> *within,
                 std::vector<std::vector<quint32>> &parts, std::vector<quint32> &hits)
{
    const qsizetype count = within ? qsizetype(within->size()) : notes.size();
    auto scan = [&](qsizetype from, qsizetype to, std::vector<quint32> &out) {
        // Room for every candidate, written without a check per hit.
        if (out.size() < size_t(to - from))
            out.resize(size_t(to - from));
        quint32 *o = out.data();
        const char *const bytesEnd = notes.bytesEnd();
        const bool checked = notes.isWellFormed();
        for (qsizetype k = from; k < to; ++k) {
            const quint32 pos = within ? (*within)[size_t(k)] : quint32(k);
            *o = pos;
            o += matcher.matches(notes.titleUtf8(pos), bytesEnd, checked) ? 1 : 0;
        }
        out.resize(size_t(o - out.data()));
    };
    const unsigned cores = std::thread::hardware_concurrency();
    const qsizetype threads = count < ParallelFrom || cores < 2 ? 1 : qsizetype(std::min(cores, 8u));
    if (qsizetype(parts.size()) < threads)
        parts.resize(size_t(threads));
    auto bound = [&](qsizetype part) { return count * part / threads; };
    std::vector<std::thread> others;
    others.reserve(size_t(threads - 1));
    for (qsizetype part = 1; part < threads; ++part)
        others.emplace_back([&, part] { scan(bound(part), bound(part + 1), parts[size_t(part)]); });
    scan(0, bound(1), parts[0]);
    for (std::thread &t : others)
        t.join();
    hits.clear();
    for (qsizetype part = 0; part < threads; ++part)
        hits.insert(hits.end(), parts[size_t(part)].begin(), parts[size_t(part)].end());
}

} // namespace

std::vector<quint32> searchTitles(const NoteIndex &notes, QStringView text)
{
    std::vector<quint32> hits;
    if (text.isEmpty())
        return hits;
    std::vector<std::vector<quint32>> parts;
    collectHits(notes, Matcher(text), nullptr, parts, hits);
    return hits;
}

void TitleSearch::run(const NoteIndex &notes, QStringView text, std::vector<quint32> &hits)
{
    if (text.isEmpty()) {
        forget();
        hits.clear();
        return;
    }
    const QString upper = upperSimple(text);
    // A title that holds the new text holds every part of it, the previous
    // text too: upper-casing maps each unit on its own.
    const bool narrows = m_known && m_version == notes.version() && upper.contains(m_upper);
    const Matcher matcher(text);
    collectHits(notes, matcher, narrows ? &m_hits : nullptr, m_partHits, hits);
    m_known = true;
    m_version = notes.version();
    m_upper = upper;
    m_hits.assign(hits.begin(), hits.end());
}

std::vector<quint32> TitleSearch::run(const NoteIndex &notes, QStringView text)
{
    std::vector<quint32> hits;
    run(notes, text, hits);
    return hits;
}

void TitleSearch::forget()
{
    // The memory stays for the next search.
    m_known = false;
    m_upper.clear();
    m_hits.clear();
}

void TitleSearch::reserve(qsizetype count)
{
    // The items stay (the previous hits are narrowed on).
    auto makeRoom = [](std::vector<quint32> &v, size_t n) {
        if (v.capacity() >= n)
            return;
        std::vector<quint32> room(n); // written: its pages are mapped now
        std::copy(v.begin(), v.end(), room.begin());
        room.resize(v.size());
        v.swap(room);
    };
    // As collectHits shares the titles among the threads.
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t threads = count < ParallelFrom || cores < 2 ? 1 : size_t(std::min(cores, 8u));
    if (m_partHits.size() < threads)
        m_partHits.resize(threads);
    for (size_t part = 0; part < threads; ++part)
        makeRoom(m_partHits[part], size_t(count) / threads + 1);
    makeRoom(m_hits, size_t(count));
}

qsizetype ShownList::displayNumberOf(qsizetype position) const
{
    if (whole)
        return position + 1;
    const auto it = std::lower_bound(hits.begin(), hits.end(), quint32(position));
    if (it == hits.end() || *it != quint32(position))
        return 0;
    return (it - hits.begin()) + 1;
}

} // namespace qb
