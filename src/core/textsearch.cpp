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
#include <cstring>
#include <memory>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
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

qint32 FoldedTexts::append(qint32 entry, QByteArrayView folded)
{
    m_segments.push_back({qint64(m_bytes.size()), entry});
    m_bytes.append(folded.data(), folded.size());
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
    return qint64(m_bytes.capacity()) + qint64(m_segments.capacity() * sizeof(Segment));
}

void FoldedTexts::clear()
{
    m_bytes.clear();
    m_segments.clear();
    m_deadBytes = 0;
}

qint32 FoldedTexts::segmentAt(qint64 offset) const
{
    const auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                                     [](qint64 o, const Segment &s) { return o < s.start; });
    return qint32(it - m_segments.begin()) - 1;
}

namespace {

// The first place of the needle (two bytes or more) in [p, end), or null.
// Sixteen places at a time are tested on the needle's first and last byte
// (SSE2); only where both agree are the bytes between compared.
const char *findNeedle(const char *p, const char *end, QByteArrayView needle)
{
    const qsizetype n = needle.size();
    if (n == 1)
        return static_cast<const char *>(memchr(p, needle[0], size_t(end - p)));
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    // The last block read ends at end - 1: no byte past the range is read.
    for (; end - p >= n - 1 + 16; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; mask; mask &= mask - 1) {
            const char *at = p + std::countr_zero(mask);
            if (std::memcmp(at + 1, needle.data() + 1, size_t(n - 2)) == 0)
                return at;
        }
    }
#endif
    if (end - p < n)
        return nullptr;
    const qsizetype at = QByteArrayView(p, end - p).indexOf(needle);
    return at < 0 ? nullptr : p + at;
}

} // namespace

void FoldedTexts::scanRange(QByteArrayView needle, qint64 from, qint64 to, std::vector<qint32> &segmentsHit) const
{
    // [from, to) starts and ends at segment boundaries.
    const char *const base = m_bytes.constData();
    qint64 at = from;
    size_t cursor = size_t(segmentAt(from));
    while (at < to) {
        const void *found = findNeedle(base + at, base + to, needle);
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
        if (m_segments[size_t(seg)].entry >= 0)
            segmentsHit.push_back(qint32(seg));
        at = size_t(seg) + 1 < m_segments.size() ? m_segments[size_t(seg) + 1].start : qint64(m_bytes.size());
    }
}

void FoldedTexts::scanAll(QByteArrayView needle, std::vector<qint32> &segmentsHit) const
{
    segmentsHit.clear();
    if (m_segments.empty())
        return;
    if (needle.isEmpty()) {
        for (qint32 s = 0; s < qint32(m_segments.size()); ++s)
            if (m_segments[size_t(s)].entry >= 0)
                segmentsHit.push_back(s);
        return;
    }
    const qint64 total = m_bytes.size();
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = total < ParallelFromBytes || cores < 2 ? 1 : int(std::min(cores, 8u));
    if (threads == 1) {
        scanRange(needle, 0, total, segmentsHit);
        return;
    }
    // Split at segment starts.
    std::vector<qint64> bounds{0};
    for (int part = 1; part < threads; ++part) {
        const qint32 seg = segmentAt(total * part / threads);
        bounds.push_back(std::max(bounds.back(), m_segments[size_t(seg)].start));
    }
    bounds.push_back(total);
    std::vector<std::vector<qint32>> parts(static_cast<size_t>(threads));
    std::vector<std::thread> others;
    for (int part = 1; part < threads; ++part)
        others.emplace_back([&, part] { scanRange(needle, bounds[size_t(part)], bounds[size_t(part) + 1], parts[size_t(part)]); });
    scanRange(needle, bounds[0], bounds[1], parts[0]);
    for (std::thread &t : others)
        t.join();
    for (const auto &p : parts)
        segmentsHit.insert(segmentsHit.end(), p.begin(), p.end());
}

void FoldedTexts::scanSegments(QByteArrayView needle, const std::vector<qint32> &segments,
                               std::vector<qint32> &hit) const
{
    hit.clear();
    for (const qint32 s : segments) {
        if (m_segments[size_t(s)].entry < 0)
            continue;
        const QByteArrayView text = segmentText(s);
        if (needle.isEmpty() || findNeedle(text.data(), text.data() + text.size(), needle) != nullptr)
            hit.push_back(s);
    }
}

// --- BodyIndex -------------------------------------------------------------------

qint64 BodyIndex::memoryBytes() const
{
    qint64 ids = 0;
    for (const Entry &e : m_entries)
        ids += e.id.capacity() * 2 + 2 * qint64(e.id.size()) + 64; // the entry, its id and its key
    return m_texts.memoryBytes() + qint64(m_entries.capacity() * sizeof(Entry)) + ids
        + qint64(m_positionOfEntry.capacity() * sizeof(qint32)) + qint64(m_byId.bucket_count() * sizeof(void *));
}

void BodyIndex::put(const QString &id, QStringView body, const FileMark &mark)
{
    putFolded(id, foldForSearch(body, m_ignoreAccents), mark);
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
    packed.reserve(m_texts.liveBytes());
    for (qint32 entry = 0; entry < qint32(m_entries.size()); ++entry) {
        Entry &e = m_entries[size_t(entry)];
        if (e.segment >= 0)
            e.segment = packed.append(entry, m_texts.segmentText(e.segment));
    }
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
        if (p < 0)
            continue;
        const QByteArrayView id = p < count ? notes.idUtf8(p) : QByteArrayView();
        const Entry &entry = m_entries[e];
        if (entry.used && p < count && !covered[size_t(p)]
            && std::string_view(id.data(), size_t(id.size())) == *entry.key)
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
    std::vector<qint32> segments;
    const bool narrows = m_lastChanges == m_changes && !m_lastNeedle.isNull() && needle.contains(m_lastNeedle);
    if (narrows)
        m_texts.scanSegments(needle, m_lastSegments, segments);
    else
        m_texts.scanAll(needle, segments);
    for (const qint32 s : segments) {
        const qint32 pos = m_positionOfEntry[size_t(m_texts.entryOf(s))];
        if (pos >= 0)
            hits.push_back(quint32(pos));
    }
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    m_lastNeedle = needle.isNull() ? QByteArray("") : needle;
    m_lastSegments = std::move(segments);
    m_lastChanges = m_changes;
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
    for (const Change &c : changes.put)
        putFolded(c.id, c.folded, c.mark, c.readable);
}

namespace {

// Reads the notes of `notes` whose file's mark differs from `known`, handing
// each to `take`; returns the ids `known` holds that `notes` does not list.
QStringList readChanged(const Store &store, const QString &group, const NoteIndex &notes,
                        const BodyIndex::Marks &knownMarks, bool ignoreAccents,
                        const std::function<void(qsizetype, qsizetype)> &progress, const std::atomic<bool> *stop,
                        const std::function<void(BodyIndex::Change &&)> &take)
{
    const qsizetype total = notes.size();
    const std::unordered_map<QString, FileMark> known(knownMarks.begin(), knownMarks.end());
    std::unordered_map<QString, bool> listed;
    listed.reserve(size_t(total));
    for (qsizetype p = 0; p < total; ++p) {
        if ((p & 1023) == 0) {
            if (stop && stop->load(std::memory_order_relaxed))
                return {};
            if (progress)
                progress(p, total);
        }
        const QString id = notes.id(p);
        if (!listed.emplace(id, true).second)
            continue;
        BodyIndex::Change c;
        c.id = id;
        try {
            // Taken before the file is read: a change made while it is read
            // shows at the next check.
            c.mark = fileMark(store.notePath(group, id));
            const auto it = known.find(id);
            if (it != known.end() && it->second == c.mark)
                continue;
            if (c.mark.size < 0) {
                c.readable = false; // missing: no text
            } else {
                // The store's reader of whole files, without the stamp a
                // save compares with: the mark above does that here.
                const QString body = noteTextFromBytes(readWholeFile(store.notePath(group, id)));
                appendFolded(c.folded, body, ignoreAccents);
            }
        } catch (const FsError &) {
            c.readable = false; // unreadable: skipped until the file changes
        }
        take(std::move(c));
    }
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
    index.m_entries.reserve(size_t(notes.size()));
    index.m_byId.reserve(size_t(notes.size()));
    readChanged(store, group, notes, {}, ignoreAccents, progress, stop,
                [&](Change &&c) { index.putFolded(c.id, c.folded, c.mark, c.readable); });
    return index;
}

// --- NoteSearch ------------------------------------------------------------------

void NoteSearch::foldTitles(const NoteIndex &notes)
{
    if (m_titlesFolded && m_titlesVersion == notes.version())
        return;
    m_titles.clear();
    QByteArray folded;
    for (qsizetype p = 0; p < notes.size(); ++p) {
        folded.clear();
        appendFolded(folded, notes.title(p), true);
        m_titles.append(qint32(p), folded);
    }
    m_titlesFolded = true;
    m_titlesVersion = notes.version();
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
        m_titles.scanAll(foldForSearch(text, true), m_segments);
        m_titleHits.clear();
        for (const qint32 s : m_segments)
            m_titleHits.push_back(quint32(m_titles.entryOf(s)));
    } else {
        m_titleSearch.run(notes, text, m_titleHits);
    }
    const bool withBodies = options.textToo && bodies && bodies->ignoresAccents() == options.ignoreAccents;
    if (!withBodies) {
        hits.assign(m_titleHits.begin(), m_titleHits.end());
        return;
    }
    bodies->search(notes, text, m_bodyHits);
    hits.reserve(m_titleHits.size() + m_bodyHits.size());
    std::set_union(m_titleHits.begin(), m_titleHits.end(), m_bodyHits.begin(), m_bodyHits.end(),
                   std::back_inserter(hits));
}

void NoteSearch::forget()
{
    m_titleSearch.forget();
}

} // namespace qb
