// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title search that narrows the note list, and what the list shows.

#include "noteindex.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace qb {

// Upper-cases the text with the simple, length-preserving mapping per UTF-16 unit.
QString upperSimple(QStringView text);

// Positions (ascending) of the entries whose title contains the text,
// ignoring case. Spaces count; nothing is trimmed.
std::vector<quint32> searchTitles(const NoteIndex &notes, QStringView text);

// The same search, keystroke after keystroke: when the new text holds the
// previous one (ignoring case) and the notes have not changed since, only
// the previous hits can match, and only they are looked at. A search of a
// large list runs on every core.
class TitleSearch {
public:
    // Puts the hits into `hits`, whose memory is used again: a keystroke
    // that finds a million titles allocates nothing once typing is under way.
    void run(const NoteIndex &notes, QStringView text, std::vector<quint32> &hits);
    std::vector<quint32> run(const NoteIndex &notes, QStringView text);
    // Forgets the previous hits: the next run looks at every title.
    void forget();
    // Takes now the memory of a run that finds `count` titles: each fresh
    // 4 KiB a keystroke writes costs a page fault.
    void reserve(qsizetype count);

private:
    bool m_known = false;
    quint64 m_version = 0;
    QString m_upper; // the previous text, upper-cased
    std::vector<quint32> m_hits;
    std::vector<std::vector<quint32>> m_partHits; // each thread's hits, kept for the next run
};

// What the list shows: the whole group, or search hits that each name a
// position in the group's list. Display number n stands for shown entry n - 1.
struct ShownList {
    bool whole = true;
    std::vector<quint32> hits;

    qsizetype count(const NoteIndex &group) const { return whole ? group.size() : qsizetype(hits.size()); }
    // The position in the group's list of display number n (1-based).
    qsizetype positionOf(qsizetype displayNumber) const
    {
        return whole ? displayNumber - 1 : qsizetype(hits[size_t(displayNumber - 1)]);
    }
    // The display number of a position in the group's list, or 0 when it is not shown.
    qsizetype displayNumberOf(qsizetype position) const;
};

} // namespace qb
