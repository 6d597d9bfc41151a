#include "titlesearch.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// One search text, upper-cased, and the title units that upper-case to its
// first and second units: a title is compared unit by unit only where they
// stand one after the other.
class Matcher {
public:
    explicit Matcher(QStringView text) : m_up(upperTable()), m_needle(upperSimple(text))
    {
        m_n = reinterpret_cast<const char16_t *>(m_needle.constData());
        m_m = m_needle.size();
        m_firstCount = unitsUpperCasingTo(m_n[0], m_first);
        if (m_m > 1)
            m_secondCount = unitsUpperCasingTo(m_n[1], m_second);
    }

    bool matches(QStringView title) const
    {
        const qsizetype len = title.size();
        if (len < m_m)
            return false;
        const char16_t *p = reinterpret_cast<const char16_t *>(title.data());
        // The last place where the text can start.
        const char16_t *const last = p + (len - m_m);
#ifdef __SSE2__
        if (m_firstCount > 0) {
            // Eight places at a time: where the first unit can stand and,
            // for a longer text, the second after it.
            const Units first(m_first, m_firstCount);
            const bool two = m_secondCount > 0;
            const Units second(two ? m_second : m_first, two ? m_secondCount : m_firstCount);
            for (; last - p >= 7; p += 8) {
                __m128i eq = first.matches(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
                // p + 8 <= last + 1: a text of two or more units leaves the unit after the last place inside the title.
                if (two)
                    eq = _mm_and_si128(eq, second.matches(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1))));
                unsigned mask = unsigned(_mm_movemask_epi8(eq));
                while (mask) {
                    const int j = std::countr_zero(mask) / 2;
                    if (restMatches(p + j))
                        return true;
                    mask &= ~(3u << (2 * j));
                }
            }
        }
#endif
        for (; p <= last; ++p)
            if (m_up[*p] == m_n[0] && restMatches(p))
                return true;
        return false;
    }

private:
    // Whether the units after the first one at p match the rest of the text.
    bool restMatches(const char16_t *p) const
    {
        for (qsizetype k = 1; k < m_m; ++k)
            if (m_up[p[k]] != m_n[k])
                return false;
        return true;
    }

    // The units whose upper case is u, or -1 when there are more than fit:
    // then that unit is looked for one unit at a time.
    int unitsUpperCasingTo(char16_t u, std::array<char16_t, 4> &units) const
    {
        int count = 0;
        for (unsigned c = 0; c < 65536; ++c) {
            if (m_up[c] != u)
                continue;
            if (count == int(units.size()))
                return -1;
            units[size_t(count++)] = char16_t(c);
        }
        return count;
    }

#ifdef __SSE2__
    // Up to four units to compare eight units with at once; unused slots
    // repeat the first.
    struct Units {
        __m128i u0, u1, u2, u3;
        Units(const std::array<char16_t, 4> &units, int count)
            : u0(_mm_set1_epi16(short(units[0]))), u1(_mm_set1_epi16(short(units[size_t(count > 1 ? 1 : 0)]))),
              u2(_mm_set1_epi16(short(units[size_t(count > 2 ? 2 : 0)]))),
              u3(_mm_set1_epi16(short(units[size_t(count > 3 ? 3 : 0)])))
        {
        }
        __m128i matches(__m128i chunk) const
        {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, u0), _mm_cmpeq_epi16(chunk, u1)),
                                _mm_or_si128(_mm_cmpeq_epi16(chunk, u2), _mm_cmpeq_epi16(chunk, u3)));
        }
    };
#endif

    const std::array<char16_t, 65536> &m_up;
    const QString m_needle;
    const char16_t *m_n = nullptr;
    qsizetype m_m = 0;
    std::array<char16_t, 4> m_first{}, m_second{};
    int m_firstCount = 0, m_secondCount = 0;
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
        out.clear();
        for (qsizetype k = from; k < to; ++k) {
            const quint32 pos = within ? (*within)[size_t(k)] : quint32(k);
            if (matcher.matches(notes.title(pos)))
                out.push_back(pos);
        }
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
