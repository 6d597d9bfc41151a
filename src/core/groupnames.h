#pragma once

// Group names: each is used unchanged as the name of its folder in the store
// and compared with others ignoring the case of the ASCII letters only.

#include <QString>

namespace qb {

// Drops every leading and trailing character whose code is 32 or less.
QString trimmedName(const QString &typed);
// Lower-cases the ASCII letters A to Z only.
QString lowerAscii(const QString &name);
bool sameGroupName(const QString &a, const QString &b);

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
