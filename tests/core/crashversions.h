// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The contents the crash writer (crashwriter.cpp) writes, round after round,
// and the crash test (tst_crashwrites.cpp) expects: every file of the store
// is always one of these versions, whole.
//
// The store: the groups "Default" and "Other" (and "Spare", listed in every
// other version of the group index), notes 1 to 3 in each group, and in
// "Default" note 4, which each round adds again and deletes.

#include "noteindex.h"
#include "storeformats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qb::test::crash {

inline constexpr int Versions = 4;
inline const QStringList Groups{QStringLiteral("Default"), QStringLiteral("Other")};
inline const QStringList Notes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
inline const QString Doomed = QStringLiteral("4"); // in "Default" only

// A note's body in one version; the versions differ in size, so a file cut
// short, or one version's start with another's end, cannot pass for one.
inline QString body(const QString &group, const QString &id, int version)
{
    return QStringLiteral("%1 note %2, version %3.\n").arg(group, id).arg(version).repeated(100 + 700 * version);
}

inline NoteIndex noteIndex(const QString &group, int version, bool withDoomed)
{
    NoteIndex index;
    QStringList ids = Notes;
    if (withDoomed)
        ids << Doomed;
    for (const QString &id : ids)
        index.append(id, QStringLiteral("%1 %2 title %3").arg(group, id).arg(version));
    return index;
}

inline QStringList groupIndex(int version)
{
    return version % 2 == 0 ? Groups : Groups + QStringList{QStringLiteral("Spare")};
}

// Every version of a file, as bytes.
inline QList<QByteArray> noteVersions(const QString &group, const QString &id)
{
    QList<QByteArray> out;
    for (int v = 0; v < Versions; ++v)
        out << noteFileBytes(body(group, id, v));
    return out;
}
inline QList<QByteArray> noteIndexVersions(const QString &group)
{
    QList<QByteArray> out;
    for (int v = 0; v < Versions; ++v) {
        out << noteIndex(group, v, false).toIndexBytes();
        if (group == Groups.front())
            out << noteIndex(group, v, true).toIndexBytes();
    }
    return out;
}
inline QList<QByteArray> groupIndexVersions()
{
    QList<QByteArray> out;
    for (int v = 0; v < Versions; ++v)
        out << groupIndexBytes(groupIndex(v));
    return out;
}

} // namespace qb::test::crash
