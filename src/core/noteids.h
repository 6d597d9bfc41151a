// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Note ids: decimal numbers as text, each naming its note's file in the
// group folder. A new note takes one more than the id of the last entry of
// its group's index (its newest note), or "1" in an empty group.

#include "noteindex.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace qb {

// The largest id the program hands out: eighteen nines.
inline constexpr quint64 MaxNoteId = 999'999'999'999'999'999ULL;

// Whether text read from an index can name a note file: ASCII digits only,
// leading zeros allowed, a value of at most MaxNoteId.
bool isNoteId(QStringView id);
// The value of a note id, or nothing when the text is none.
std::optional<quint64> noteIdValue(QStringView id);

// Hands out the ids of new notes for one group: the first by the id rule
// from the group's last entry, each later one after the one before it, and
// never an id that an entry of the group already uses (in an index edited by
// hand the largest id need not stand last).
class NoteIdSequence {
public:
    // Raises FsError when the last entry's id is not a number.
    explicit NoteIdSequence(const NoteIndex &notes);
    // Raises FsError when no id up to MaxNoteId is left.
    QString next();

private:
    quint64 m_next = 1;
    std::vector<quint64> m_used; // ids from m_next on, ascending
};

// The id of one new note in the group.
QString nextFreeNoteId(const NoteIndex &notes);

} // namespace qb
