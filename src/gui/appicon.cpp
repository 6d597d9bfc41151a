// SPDX-License-Identifier: GPL-3.0-or-later
#include "appicon.h"

#include <QDir>
#include <QFileInfo>

namespace qb {

QIcon applicationIcon()
{
    // One file per size; QIcon reads each file's size and picks the best.
    QIcon icon;
    const QFileInfoList sizes = QDir(QStringLiteral(":/quillbox/icons")).entryInfoList(QDir::Files);
    for (const QFileInfo &file : sizes)
        icon.addFile(file.filePath());
    return icon;
}

} // namespace qb
