// SPDX-License-Identifier: GPL-3.0-or-later
#include "runmark.h"

#include "fileaccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringBuilder>
#include <QSysInfo>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#elif defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

namespace qb {

namespace {

constexpr int RandomPart = 8;

QString randomPart()
{
    static constexpr char Chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < RandomPart; ++i)
        out += QLatin1Char(Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))]);
    return out;
}

// Where a run is: the machine (its id and name), its boot, the space of
// process ids it lives in (a sandbox has one of its own) and the process.
struct Where {
    QString host, machine, boot, processes;
    qint64 process = 0;
};

QString processSpace()
{
#if defined(Q_OS_LINUX)
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(u'/', -1);
#else
    return QStringLiteral("-");
#endif
}

Where here()
{
    return {QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId()),
            QString::fromLatin1(QSysInfo::bootUniqueId()), processSpace(), QCoreApplication::applicationPid()};
}

QByteArray markText(const Where &w)
{
    return QStringLiteral(
               "Quillbox: a run of the program over this store.\r\n"
               "While the run has the store open this file is named \".quillbox-open-...\"; when the run ends\r\n"
               "cleanly it is renamed to \".quillbox-closed\". An open one whose run has ended tells the next\r\n"
               "start to tidy up what an interrupted write left in the store.\r\n"
               "\r\n"
               "host: %1\r\nmachine: %2\r\nboot: %3\r\nprocesses: %4\r\nprocess: %5\r\nstarted: %6\r\n")
        .arg(w.host, w.machine, w.boot, w.processes, QString::number(w.process),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
        .toUtf8();
}

Where parseMark(const QByteArray &bytes)
{
    Where w;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.first(colon).trimmed();
        const QString value = QString::fromUtf8(line.sliced(colon + 1).trimmed());
        if (key == "host")
            w.host = value;
        else if (key == "machine")
            w.machine = value;
        else if (key == "boot")
            w.boot = value;
        else if (key == "processes")
            w.processes = value;
        else if (key == "process")
            w.process = value.toLongLong();
    }
    return w;
}

// Whether no process of that id runs on this machine now. A process that
// runs, or one that cannot be asked, is not gone.
bool processGone(qint64 pid)
{
    if (pid <= 0)
        return false;
#if defined(Q_OS_UNIX)
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#elif defined(Q_OS_WIN)
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    return false;
#endif
}

// Whether the run that left this mark has surely ended: it ran on this
// machine (the same id and name), and in an earlier boot of it or in a
// process that is gone from the same space of process ids. A mark that says
// too little to tell has not.
bool surelyEnded(const Where &mark, const Where &now)
{
    if (mark.machine.isEmpty() || mark.machine != now.machine || mark.host != now.host)
        return false;
    if (!mark.boot.isEmpty() && !now.boot.isEmpty() && mark.boot != now.boot)
        return true;
    if (mark.processes.isEmpty() || mark.processes != now.processes)
        return false;
    if (mark.process == now.process)
        return false; // this very process: an earlier run cannot be told from this one
    return processGone(mark.process);
}

} // namespace

bool isRunMarkName(QStringView name)
{
    if (name.size() != RunMark::OpenPrefix.size() + RandomPart || !name.startsWith(RunMark::OpenPrefix))
        return false;
    const QStringView random = name.last(RandomPart);
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

void RunMark::open(const QString &storeRoot, bool lastHolderDied)
{
    m_root = storeRoot;
    m_ownName.clear();
    m_seen.clear();
    m_error.clear();
    m_cleanedUp = false;

    // Anything that begins as an open mark counts, a mark whose writing was
    // cut short too.
    const QDir root(nativePath(storeRoot.isEmpty() ? QStringLiteral(".") : storeRoot));
    bool anyOpen = false;
    for (const QString &name :
         root.entryList({OpenPrefix.toString() + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        anyOpen = true;
        if (isRunMarkName(name))
            m_seen << name;
    }
    m_needed = lastHolderDied || anyOpen || !fileExists(storeRoot % ClosedName);

    try {
        const QByteArray text = markText(here());
        for (int attempt = 0; attempt < 16 && m_ownName.isEmpty(); ++attempt) {
            const QString name = OpenPrefix % randomPart();
            if (createWholeFile(storeRoot + name, text))
                m_ownName = name;
        }
        if (m_ownName.isEmpty())
            m_error = QCoreApplication::translate(
                          "RunMark", "Cannot create a file named \"%1...\" in \"%2\": every name tried is taken.")
                          .arg(OpenPrefix, shownPath(storeRoot));
    } catch (const FsError &e) {
        m_error = e.text();
    }
    if (!isOpen())
        m_needed = true;
}

void RunMark::cleanedUp()
{
    m_cleanedUp = true;
    const Where now = here();
    for (const QString &name : std::as_const(m_seen)) {
        const QString path = m_root + name;
        try {
            if (surelyEnded(parseMark(readWholeFile(path)), now))
                removeFile(path); // one that stays is looked at again at the next start
        } catch (const FsError &) {
            // gone meanwhile, or unreadable: left as it is
        }
    }
    m_seen.clear();
}

void RunMark::close()
{
    if (!isOpen() || (m_needed && !m_cleanedUp))
        return;
    // A failed rename leaves the mark open: the next start cleans up.
    if (renameFile(m_root + m_ownName, m_root % ClosedName))
        m_ownName.clear();
}

} // namespace qb
