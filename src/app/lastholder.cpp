// SPDX-License-Identifier: GPL-3.0-or-later
#include "lastholder.h"

#include <QFileInfo>

namespace qb {

bool lockLeftBehind(const QString &lockPath)
{
    // Whatever stands there: a lock file, or something that took its name.
    const QFileInfo fi(lockPath);
    return fi.exists() || fi.isSymLink();
}

} // namespace qb
