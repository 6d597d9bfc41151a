// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Group names: each is used unchanged as the name of its folder in the store.

#include <QString>
#include <QStringList>

#include <vector>

namespace qb {

// Drops every leading and trailing character whose code is 32 or less.
QString trimmedName(const QString &typed);
// Lower-cases the ASCII letters A to Z only.
QString lowerAscii(const QString &name);
// Whether the two names can name one folder on a file system that ignores
// case: Windows' (NTFS, FAT, exFAT), which upper-cases each UTF-16 unit on
// its own, or one that matches names caselessly in full and ignores how
// accented letters are composed (macOS; Linux folders with casefold): the
// two forms after canonical decomposition and full Unicode case folding,
// so "Äpfel" and "äpfel", "Straße" and "STRASSE" are one folder.
bool sameGroupName(const QString &a, const QString &b);
// For each line of the group index: the first line above it whose name
// can name a folder (groupFolderProblem) and, by sameGroupName(), names
// the same one; -1 where there is none.
std::vector<qsizetype> sameFoldersAbove(const QStringList &names);

// Why a name read from the group index cannot name a folder inside the
// store, or an empty text when it can: it must be one folder name, not
// empty, not "." or "..", without separators or control characters, not
// ending with a dot or a space (Windows drops those, and the name would be
// another folder's), not a device of Windows, and short enough for the file
// system.
QString groupFolderProblem(const QString &name);
// Why a new group cannot take the name, or an empty text when it can: the
// folder rules above and the characters and endings that some desktop file
// system refuses, so that the store can be copied to any of them.
QString groupNameProblem(const QString &name);

} // namespace qb
