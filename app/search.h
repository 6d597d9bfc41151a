#pragma once

// The notes that the list shows, and the title search that narrows them.

#include "store/helper.h"

#include <QStringView>

#include <vector>

namespace qb {

// Upper-cases one UTF-16 unit with the simple, length-preserving mapping.
char16_t upperUnit(char16_t c);
QString upperSimple(QStringView text);

// Positions (ascending) of the entries whose title contains the text,
// ignoring case. Spaces count; nothing is trimmed.
std::vector<quint32> searchTitles(const NArray &notes, QStringView text);

// What the list shows: the whole group, or search hits that each name a
// position in the group's list. A display number n stands for entry n - 1.
struct ShownList {
    bool whole = true;
    std::vector<quint32> hits;

    qsizetype count(const NArray &group) const { return whole ? group.size() : qsizetype(hits.size()); }
    // The position in the group's list of display number n (1-based).
    qsizetype positionOf(qsizetype displayNumber) const
    {
        return whole ? displayNumber - 1 : qsizetype(hits[size_t(displayNumber - 1)]);
    }
};

} // namespace qb
