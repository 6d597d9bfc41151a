// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search behind the editor's find dialog, kept apart from any widget.
// Positions count UTF-16 units of the body's plain text, a line break
// counting as one.

#include <QStringView>

namespace qb {

struct FindOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// The find dialog holds at most this many characters.
inline constexpr qsizetype MaxFindTextLength = 255;

// Letters, digits, combining marks and connector punctuation (the
// underscore and its kin) of any script make up words.
bool isWordCharacter(char32_t ucs4);
// True when a match may begin or end at pos under the whole-word option:
// the characters on either side of pos are not both word characters.
bool isWordBoundary(QStringView text, qsizetype pos);

// One Find Next over the body text with the current selection.
//
// Down: the first match that starts at or after the selection's end, or at
// the beginning of the text when nothing is selected (the caret does not
// count then).
// Up: the match that starts latest among those that end at or before the
// selection's start; a match overlapping the selection's start is never
// found.
//
// Returns the match's position, or -1 when there is none (also for an
// empty find text). Runs in time linear in the text.
qsizetype findInText(QStringView text, QStringView what, qsizetype selectionStart, qsizetype selectionLength,
                     const FindOptions &options);

} // namespace qb
