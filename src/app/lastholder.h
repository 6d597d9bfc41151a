// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the copy of the program that last held the single-instance lock
// ended without releasing it.

#include <QString>

namespace qb {

// A copy that ends releases its lock, which removes the lock file; a copy
// that was killed or crashed leaves it behind. So a lock file that stands
// at the path before this start takes the lock was left by a copy that did
// not end cleanly, or by one that is ending right now: both count as left
// behind. Ask before SingleInstance::becomeFirst(), which takes a left lock
// over.
bool lockLeftBehind(const QString &lockPath);

} // namespace qb
