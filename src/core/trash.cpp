// SPDX-License-Identifier: GPL-3.0-or-later
#include "trash.h"

#include "fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qb {

namespace {

// Titles are cut here: with the id and ".txt" a name stays well inside the
// 255 bytes a file system takes, in any script.
constexpr qsizetype MaxTitleLength = 60;

bool forbiddenInFileName(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c);
}

} // namespace

QString trashFileName(QStringView id, QStringView title)
{
    QString name;
    for (const QChar c : title)
        name += forbiddenInFileName(c) ? QChar(u'_') : c;
    if (name.size() > MaxTitleLength) {
        qsizetype cut = MaxTitleLength;
        if (name[cut - 1].isHighSurrogate())
            --cut; // never half a character
        name.truncate(cut);
    }
    // Windows drops dots and spaces at a name's end; none at its start either.
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'.'))
        name.chop(1);
    name = name.trimmed();
    return (name.isEmpty() ? id.toString() : id.toString() + u' ' + name) + QStringLiteral(".txt");
}

bool moveDeletedNoteToTrash(const QString &setAsidePath, QStringView id, QStringView title, QString *inTrash)
{
    const QString aside = nativePath(setAsidePath);
    const QFileInfo info(aside);
    if (!info.isFile() || info.isSymLink())
        return false;
    // The move takes the file out of the store as a removal does: the seam
    // that makes a removal fail keeps it here too.
    if (FileFaults::failure(FileOperation::Remove, aside))
        return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Where Qt 6.4 cannot make the home trash ($XDG_DATA_HOME/Trash), it
    // moves the file into "files" of the working folder: made here first,
    // as Qt makes it, or no trash is used.
    const QDir dataHome(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (!QFileInfo(dataHome.filePath(QStringLiteral("Trash"))).isDir()
        && (!QDir().mkpath(dataHome.path())
            || !dataHome.mkdir(QStringLiteral("Trash"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return false;
#endif
    // Renamed first to its readable name, never over a file that is there:
    // QFile::rename does not replace.
    const QString base = trashFileName(id, title);
    QString named;
    for (int n = 1; n <= 9 && named.isEmpty(); ++n) {
        const QString candidate =
            info.dir().filePath(n == 1 ? base : base.chopped(4) + QStringLiteral(" (%1).txt").arg(n));
        if (QFile::rename(aside, candidate))
            named = candidate;
    }
    if (named.isEmpty())
        return false;
    QFile file(named);
    if (file.moveToTrash()) {
        if (inTrash)
            *inTrash = file.fileName();
        return true;
    }
    // No trash here: back to the set-aside name, which the clean-up at the
    // next start knows should the removal fail too.
    if (!QFile::rename(named, aside))
        QFile::remove(named);
    return false;
}

} // namespace qb
