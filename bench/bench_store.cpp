// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing a note index of 100,000 notes, against reading and
// writing the same bytes with plain QFile calls in the same run, and the
// memory that a loaded note list takes compared with its index file.

#include "fileaccess.h"
#include "noteindex.h"
#include "store.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <random>

using namespace qb;

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 7;

// Titles of 10 to 60 characters made of words, some of them non-ASCII.
QString makeTitle(std::mt19937 &rng)
{
    static const QStringList words = {
        QStringLiteral("meeting"), QStringLiteral("notes"),   QStringLiteral("shopping"),
        QStringLiteral("list"),    QStringLiteral("ideas"),   QStringLiteral("project"),
        QStringLiteral("Re:"),     QStringLiteral("draft"),   QStringLiteral("recipe"),
        QStringLiteral("2024"),    QStringLiteral("todo"),    QStringLiteral("call"),
        QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("Stra\xC3\x9F" "e"),
        QString::fromUtf8("\xC3\xBC" "ber"), QString::fromUtf8("\xE6\x97\xA5\xE8\xA8\x98"),
        QString::fromUtf8("\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0"),
        QString::fromUtf8("\xF0\x9F\x93\x9D")};
    std::uniform_int_distribution<int> length(10, 60);
    // Mostly ASCII words; about one word in eight is non-ASCII.
    std::uniform_int_distribution<int> asciiWord(0, 11);
    std::uniform_int_distribution<int> anyWord(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> pick(0, 7);
    const int target = length(rng);
    QString title;
    while (title.size() < target) {
        if (!title.isEmpty())
            title += u' ';
        title += words[pick(rng) == 0 ? anyWord(rng) : asciiWord(rng)];
    }
    title.truncate(target);
    return title;
}

template <class F>
double bestMs(F &&run)
{
    double best = 1e300;
    for (int i = 0; i < Repetitions; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Hands freed heap memory back to the system, where the C library can.
void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Resident memory of this process, in bytes (Linux only; -1 elsewhere).
qint64 residentBytes()
{
#if !defined(Q_OS_LINUX)
    return -1;
#else
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

// Counts the lines of an index file's bytes (CR LF, LF or CR), without decoding.
qsizetype countLines(QByteArrayView bytes)
{
    qsizetype lines = 0;
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ++lines;
        pos = end;
        if (pos < n && bytes[pos] == '\r')
            ++pos;
        if (pos < n && bytes[pos] == '\n')
            ++pos;
    }
    return lines;
}

// What any durable replacement of a file costs: the bytes written to a new
// file in the same folder, flushed to disk, then renamed over the target.
// Plain system calls, so that nothing but the disk's own work is measured.
bool durableWrite(const QString &path, const QByteArray &bytes)
{
#if defined(Q_OS_UNIX)
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".durable-tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= n;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && std::rename(temporary.constData(), target.constData()) == 0;
#else
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    return f.commit();
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString group = QStringLiteral("Bench");
    const Store store(dir.path() + QStringLiteral("/Notes/"));
    QDir().mkpath(dir.path() + QStringLiteral("/Notes/Bench"));
    const QString indexFile = nativePath(store.noteIndexPath(group));

    {
        std::mt19937 rng(20240601);
        NoteIndex notes;
        for (int id = 1; id <= NoteCount; ++id)
            notes.append(QString::number(id), makeTitle(rng));
        store.writeNoteIndex(group, notes);
    }
    const qint64 fileSize = QFileInfo(indexFile).size();
    std::printf("note index: %d notes, %lld bytes\n", NoteCount, fileSize);

    // Memory first, while the heap holds nothing else of size.
    trimHeap();
    const qint64 rssBefore = residentBytes();
    const NoteIndex loaded = store.readNoteIndex(group);
    const qint64 rssAfter = residentBytes();
    // The same, once the buffers freed during the load have gone back to the
    // system: what the list itself holds.
    trimHeap();
    const qint64 rssTrimmed = residentBytes();
    if (loaded.size() != NoteCount)
        std::printf("WARNING: readNoteIndex gave %lld notes\n", qlonglong(loaded.size()));

    qsizetype baselineLines = 0;
    const double baseRead = bestMs([&] {
        QFile f(indexFile);
        if (!f.open(QIODevice::ReadOnly))
            return;
        baselineLines = countLines(f.readAll());
    });
    if (baselineLines != NoteCount)
        std::printf("WARNING: the baseline counted %lld lines\n", qlonglong(baselineLines));

    qsizetype readCount = 0;
    const double readIndex = bestMs([&] { readCount = store.readNoteIndex(group).size(); });

    const double writeIndex = bestMs([&] { store.writeNoteIndex(group, loaded); });

    const QByteArray bytes = loaded.toIndexBytes();
    const QString plainFile = dir.path() + QStringLiteral("/Notes/Bench/plain.txt");
    const double baseWrite = bestMs([&] {
        QFile f(plainFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    });

    // Where writeNoteIndex spends its time: building the bytes, and the safe
    // write (temporary file, flush to disk, rename) that keeps the old file
    // whole when a write fails.
    const double encode = bestMs([&] { loaded.toIndexBytes(); });
    // The same once every tenth note is gone and one title changed: entries
    // that no longer follow one another in the list's bytes.
    NoteIndex thinned = loaded;
    {
        std::vector<qsizetype> tenth;
        for (qsizetype i = 0; i < thinned.size(); i += 10)
            tenth.push_back(i);
        thinned.removePositions(tenth);
        thinned.setTitle(thinned.size() / 2, QStringLiteral("a title of another length"));
    }
    const double encodeThinned = bestMs([&] { thinned.toIndexBytes(); });
    const double safeWrite = bestMs([&] {
        QSaveFile f(plainFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.commit();
    });

    // The baseline that counts for writeNoteIndex: it must survive a crash
    // or a full disk with the old file whole, so it pays the flush and the
    // rename that any durable write pays. It replaces the index file itself,
    // as the index's own write does, measured alternately with it below:
    // on this kind of system a file's history in its folder can change what
    // replacing it costs by a millisecond and more, whoever writes it. The
    // same write to another file of the folder is printed beside it.
    // The store's own write of the same bytes (writeWholeFile) shows what
    // the safe write costs apart from building the bytes.
    const QString durableFile = dir.path() + QStringLiteral("/Notes/Bench/durable.txt");
    const QString wholeFile = dir.path() + QStringLiteral("/Notes/Bench/whole.txt");
    double durable = 1e300, durableElsewhere = 1e300, writeIndexAlternating = 1e300, wholeWrite = 1e300;
    auto timed = [](double &best, auto &&work) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < 2 * Repetitions; ++i) {
        timed(durable, [&] { durableWrite(indexFile, bytes); });
        timed(writeIndexAlternating, [&] { store.writeNoteIndex(group, loaded); });
        timed(durableElsewhere, [&] { durableWrite(durableFile, bytes); });
        timed(wholeWrite, [&] { writeWholeFile(wholeFile, bytes); });
    }

    std::printf("best of %d runs each\n", Repetitions);
    std::printf("  baseline read (readAll + line split): %8.2f ms\n", baseRead);
    std::printf("  readNoteIndex:                        %8.2f ms   ratio %.2fx (aim <= 3x)\n", readIndex,
                readIndex / baseRead);
    std::printf("  baseline write (QFile write):         %8.2f ms\n", baseWrite);
    std::printf("  writeNoteIndex:                       %8.2f ms   ratio %.2fx to the plain write (information)\n",
                writeIndex, writeIndex / baseWrite);
    std::printf("  baseline durable write (write, fsync, rename over the index file): %8.2f ms\n", durable);
    std::printf("    the same to another file of the folder (information): %8.2f ms\n", durableElsewhere);
    std::printf("  writeNoteIndex vs the durable write:  %8.2f ms   ratio %.2fx (aim <= 1.2x) %s\n",
                writeIndexAlternating, writeIndexAlternating / durable,
                writeIndexAlternating / durable <= 1.2 ? "OK" : "OVER");
    std::printf("    of which building the bytes:        %8.2f ms\n", encode);
    std::printf("    building them with every tenth note removed (information): %6.2f ms\n", encodeThinned);
    std::printf("    the same bytes through writeWholeFile: %6.2f ms   ratio %.2fx to the durable write there\n", wholeWrite,
                wholeWrite / durableElsewhere);
    std::printf("    the same bytes through QSaveFile:   %8.2f ms   ratio %.2fx to the QFile write\n", safeWrite,
                safeWrite / baseWrite);
    const qint64 grown = rssAfter - rssBefore;
    const qint64 held = rssTrimmed - rssBefore;
    std::printf("memory after loading the list: %lld bytes resident more, %.2fx the index file (aim < 3x)\n", grown,
                double(grown) / double(fileSize));
    std::printf("  of which the list itself (after malloc_trim): %lld bytes, %.2fx the index file\n", held,
                double(held) / double(fileSize));
    return readCount == NoteCount ? 0 : 1;
}
