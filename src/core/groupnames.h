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

// Why a name cannot name a group folder, or an empty text when it can: a
// name must stay one folder inside the store on every desktop file system.
QString groupNameProblem(const QString &name);

} // namespace qb
