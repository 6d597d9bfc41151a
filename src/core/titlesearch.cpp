#include "titlesearch.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <memory>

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

std::vector<quint32> searchTitles(const NoteIndex &notes, QStringView text)
{
    std::vector<quint32> hits;
    if (text.isEmpty())
        return hits;
    const auto &up = upperTable();
    const QString needle = upperSimple(text);
    const char16_t *n = reinterpret_cast<const char16_t *>(needle.constData());
    const qsizetype m = needle.size();
    const char16_t first = n[0];
    const qsizetype count = notes.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView title = notes.title(i);
        const qsizetype len = title.size();
        if (len < m)
            continue;
        const char16_t *t = reinterpret_cast<const char16_t *>(title.data());
        const char16_t *last = t + (len - m);
        for (const char16_t *p = t; p <= last; ++p) {
            if (up[*p] != first)
                continue;
            qsizetype k = 1;
            while (k < m && up[p[k]] == n[k])
                ++k;
            if (k == m) {
                hits.push_back(quint32(i));
                break;
            }
        }
    }
    return hits;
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
