// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares: a broken invariant prints what broke and
// aborts, so that libFuzzer keeps the input and the replay fails.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace qb::fuzz {

// A string as code units in hex, so that line breaks, marks and surrogates show.
inline QByteArray units(QStringView s)
{
    QByteArray out;
    for (const QChar c : s)
        out += (c.unicode() >= 32 && c.unicode() < 127) ? QByteArray(1, char(c.unicode()))
                                                        : "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return out;
}

// Where a target keeps its files: in memory where the system offers a tmpfs
// (a save syncs its file to the disk), else in the temporary folder.
inline QString scratchFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath())
        + QStringLiteral("/quillbox-fuzz-XXXXXX");
}

[[noreturn]] inline void broken(const char *invariant, const QByteArray &detail)
{
    std::fprintf(stderr, "BROKEN: %s\n%s\n", invariant, detail.constData());
    std::abort();
}

} // namespace qb::fuzz

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::qb::fuzz::broken(#condition, (detail));                                                                  \
    } while (false)
