// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's note list under load, against baselines measured in the
// same run: loading a large group, one search keystroke, memory, start-up (also
// over 100,000 note files with the clean-up of leftovers), a million notes in
// one group, deleting or moving many rows, and the clean-up of leftovers over
// a million note files (part 8, only when asked for: --part 8). Prints a table of times and
// ratios; it never fails.
//
// Usage: bench_mainwindow            (runs everything, under offscreen unless
//                                     QT_QPA_PLATFORM says otherwise)
//        bench_mainwindow --rss-child|--rss-notes|--start-child <folder>
//                                    (internal: the child processes of the
//                                     memory and start-up measurements)

#include "fileaccess.h"
#include "mainwindow.h"
#include "notelistmodel.h"
#include "notetable.h"
#include "prompter.h"
#include "runmark.h"
#include "store.h"
#include "storeformats.h"
#include "titlesearch.h"

#include <QApplication>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelection>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace qb;

constexpr int Large = 100'000;
constexpr int Huge = 1'000'000;
constexpr int Deleted = 50'000; // every other row of Large
constexpr int Moved = 10'000;   // every tenth row of Large
const QString DefaultGroup = QStringLiteral("Default");
const QString OtherGroup = QStringLiteral("Other");
constexpr int OtherGroupPosition = 1;

volatile qsizetype g_sink = 0; // keeps the baselines' results alive

// --- fixture ---------------------------------------------------------------------------

// Says yes to every question and keeps every error it was shown.
class YesPrompter : public Prompter {
public:
    QStringList errors;

    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
    void information(QWidget *, const QString &text, const QString &) override { errors << text; }
    void error(QWidget *, const QString &text) override { errors << text; }
    QString inputBox(QWidget *, const QString &, const QString &, const QString &def) override { return def; }
    QString clipboardText() override { return {}; }
    void beep() override {}
};

// Titles of 10 to 60 characters made of everyday words; about one in five
// holds a non-ASCII word. The same seed gives the same titles in every run.
QStringList makeTitles(int count)
{
    static const QStringList plain = QStringLiteral(
        "Meeting notes about the budget table for Q3 review lamp report ideas weekend shopping list call "
        "Anna project draft crabcake recipe fridge Summary backup server config travel tickets invoice "
        "book quotes garden todo fix letter closet kitchen renovation doctor appointment birthday gift "
        "password hint reading list habit tracker car insurance tax return flight Berlin Lisbon slides "
        "talk outline grocery run sprint retro database migration bug #1042 test results")
                                         .split(u' ');
    static const QStringList foreign = QStringLiteral(
        "café Größe naïve Übersicht résumé Zürich Москва встреча 日本語 メモ façade Kraków smörgåsbord Ærø")
                                           .split(u' ');
    std::mt19937 rng(20201002);
    std::uniform_int_distribution<int> length(10, 60);
    std::uniform_int_distribution<qsizetype> pickPlain(0, plain.size() - 1);
    std::uniform_int_distribution<qsizetype> pickForeign(0, foreign.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    QStringList titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int wanted = length(rng);
        QString t;
        while (t.size() < wanted) {
            if (!t.isEmpty())
                t += u' ';
            t += percent(rng) < 5 ? foreign[pickForeign(rng)] : plain[pickPlain(rng)];
        }
        t.truncate(60);
        titles << t.trimmed();
        if (titles.back().size() < 10)
            titles.back() += QStringLiteral(" (draft)");
    }
    return titles;
}

// A note index with the ids 1..N in file order, as the program writes it.
QByteArray noteIndexBytes(const QStringList &titles, int count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 48);
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(i + 1);
        out += ':';
        out += titles[i].toUtf8();
        out += "\r\n";
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A store in a private folder: "Default" with the given note index and an
// empty "Other". The folder becomes the working folder on makeCurrent().
class StoreFolder {
public:
    // In the system's temporary folder, or under `parent` when given.
    explicit StoreFolder(const QByteArray &defaultIndex, const QString &parent = {})
        : m_dir(std::in_place, parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/qb-bench-XXXXXX")
                                                : parent + QStringLiteral("/qb-bench-XXXXXX")),
          m_path(m_dir->path())
    {
        create(defaultIndex);
    }
    // At a folder that stays after the run; one made there before is used
    // as it is (ready() tells whether it holds a store).
    struct Kept {};
    StoreFolder(Kept, const QString &folder) : m_path(folder) {}
    bool ready() const { return QFileInfo::exists(path(QStringLiteral("Notes/Index.txt"))); }
    void create(const QByteArray &defaultIndex) const
    {
        QDir(m_path).mkpath(QStringLiteral("Notes/Default"));
        QDir(m_path).mkpath(QStringLiteral("Notes/Other"));
        writeFile(path(QStringLiteral("Notes/Index.txt")), "Default\r\nOther\r\n");
        setDefaultIndex(defaultIndex);
    }
    QString path(const QString &relative = {}) const { return QDir(m_path).filePath(relative); }
    QString settingsPath() const { return path(QStringLiteral("Quillbox.ini")); }
    QString defaultIndexPath() const { return path(QStringLiteral("Notes/Default/Index.txt")); }
    void makeCurrent() const { QDir::setCurrent(m_path); }
    void setDefaultIndex(const QByteArray &bytes) const { writeFile(defaultIndexPath(), bytes); }
    // A small note file for each id, in the given group.
    void writeNotes(const QString &group, const std::vector<int> &ids) const
    {
        static const QByteArray body("\xEF\xBB\xBF" "A short note.\r\nSecond line.");
        const QString folder = path(QStringLiteral("Notes/") + group + u'/');
        for (const int id : ids)
            writeFile(folder + QString::number(id), body);
    }
    // Empties "Other": its note files and its index.
    void clearOther() const
    {
        QDir other(path(QStringLiteral("Notes/Other")));
        other.removeRecursively();
        QDir(m_path).mkpath(QStringLiteral("Notes/Other"));
    }

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
};

// Notes when a widget got painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Runs the event loop until the widget has been painted (or gives up).
template <class F>
bool runUntilPainted(QWidget *target, F &&trigger)
{
    PaintWatch watch;
    target->installEventFilter(&watch);
    trigger();
    for (int i = 0; i < 200 && !watch.painted; ++i)
        QApplication::processEvents();
    target->removeEventFilter(&watch);
    return watch.painted;
}

// The window's note list and search box, found by their names.
NoteTable *noteList(const MainWindow &w)
{
    return w.findChild<NoteTable *>(QStringLiteral("lv1"));
}
SearchBox *searchBox(const MainWindow &w)
{
    return w.findChild<SearchBox *>(QStringLiteral("btn12"));
}

bool showAndPaint(MainWindow &w)
{
    return runUntilPainted(noteList(w)->viewport(), [&] { w.showAtStart(); });
}

// A main window over a store, as the program opens it.
struct Session {
    explicit Session(const StoreFolder &folder)
    {
        folder.makeCurrent();
        window = std::make_unique<MainWindow>(folder.settingsPath(), prompter);
    }
    YesPrompter prompter;
    std::unique_ptr<MainWindow> window;
};

void dropDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// --- timing and the table --------------------------------------------------------------------

template <class F>
double millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The best of several runs of f, each after its own untimed setup.
template <class Setup, class F>
double best(int reps, Setup &&setup, F &&f)
{
    double b = std::numeric_limits<double>::infinity();
    for (int i = 0; i < reps; ++i) {
        setup();
        b = std::min(b, millis(f));
    }
    return b;
}

void noSetup() {}

struct Line {
    QString what, time, baseline, ratio, aim, result;
    int part = 0; // the measurement's number, for the order of the table
};
std::vector<Line> g_table;
int g_part = 0;

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1) + QStringLiteral(" ms");
}
QString times(double v)
{
    return QString::number(v, 'f', 2) + u'x';
}
QString mib(double bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

void progress(const QString &text)
{
    std::fprintf(stderr, "  .. %s\n", qPrintable(text));
    std::fflush(stderr);
}

void addLine(Line line)
{
    line.part = g_part;
    g_table.push_back(std::move(line));
}

// A timed line with a ratio against its baseline and an aim for that ratio.
void ratioLine(const QString &what, double t, double base, double aim, bool extraOk = true, const QString &aimText = {})
{
    const double r = t / base;
    addLine({what, ms(t), ms(base), times(r), aimText.isEmpty() ? QStringLiteral("<= ") + times(aim) : aimText,
                       r <= aim && extraOk ? QStringLiteral("OK") : QStringLiteral("OVER")});
}
void infoLine(const QString &what, const QString &time, const QString &base = {}, const QString &ratio = {})
{
    addLine({what, time, base, ratio, {}, QStringLiteral("info")});
}
void worksLine(const QString &what, double t, const QString &base, const QString &ratio, bool worked)
{
    addLine({what, ms(t), base, ratio, QStringLiteral("works"), worked ? QStringLiteral("OK") : QStringLiteral("FAILED")});
}
// Starts the lines of measurement `part`.
void section(int part, const QString &title)
{
    g_part = part;
    addLine({QStringLiteral("%1. %2").arg(part).arg(title), {}, {}, {}, {}, {}});
}

void printTable()
{
    const int w0 = 58, w = 12;
    std::printf("\n%-*s %*s %*s %*s %*s  %s\n", w0, "measurement", w, "time", w, "baseline", 8, "ratio", 14, "aim", "result");
    std::printf("%s\n", QString(w0 + 3 * w + 8 + 14 + 14, u'-').toUtf8().constData());
    for (const Line &l : g_table) {
        if (l.time.isEmpty() && l.result.isEmpty()) {
            std::printf("%s\n", qPrintable(l.what));
            continue;
        }
        std::printf("%-*s %*s %*s %*s %*s  %s\n", w0, qPrintable(l.what), w, qPrintable(l.time), w,
                    qPrintable(l.baseline), 8, qPrintable(l.ratio), 14, qPrintable(l.aim), qPrintable(l.result));
    }
    std::fflush(stdout);
}

// --- baselines -----------------------------------------------------------------------------------

// Reads a file's bytes and splits them at line ends, decoding nothing.
qsizetype readAndSplit(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype nl; (nl = bytes.indexOf('\n', start)) >= 0; start = nl + 1) {
        QByteArrayView line(bytes.constData() + start, nl - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    if (start < bytes.size())
        lines.append(QByteArrayView(bytes).sliced(start));
    return lines.size();
}

// Positions of the titles that hold the text, matching case exactly.
std::vector<quint32> plainScan(const QList<QString> &titles, QStringView text)
{
    std::vector<quint32> hits;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (QStringView(titles[i]).contains(text))
            hits.push_back(quint32(i));
    return hits;
}

QList<QString> titlesOf(const NoteIndex &notes)
{
    QList<QString> titles;
    titles.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i)
        titles << notes.title(i);
    return titles;
}

// --- memory ------------------------------------------------------------------------------------

// The program's own memory: what it allocated, without the files it maps
// (libraries, fonts), whose pages are shared with other programs.
qint64 anonymousBytes()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// In a child process: opens the window over the store in `folder` and shows
// it; prints "<resident bytes> <same after returning free heap> <rows>
// <resident bytes once constructed, before show>". With notesOnly it only
// reads the active group's note index, with no window.
int rssChild(const QString &folder, bool notesOnly)
{
    QDir::setCurrent(folder);
    if (notesOnly) {
        const NoteIndex notes = Store(QStringLiteral("Notes\\")).readNoteIndex(DefaultGroup);
        const qint64 rss = residentBytes();
        malloc_trim(0);
        std::printf("%lld %lld %lld %lld %lld\n", rss, residentBytes(), qlonglong(notes.size()), rss, anonymousBytes());
        return 0;
    }
    YesPrompter prompter;
    MainWindow w(QDir(folder).filePath(QStringLiteral("Quillbox.ini")), prompter);
    const qint64 constructed = residentBytes();
    showAndPaint(w);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const qint64 rss = residentBytes();
    const qint64 anonymous = anonymousBytes();
    malloc_trim(0);
    const qint64 trimmed = residentBytes();
    std::printf("%lld %lld %d %lld %lld\n", rss, trimmed, w.model()->rowCount(), constructed, anonymous);
    return 0;
}

struct ChildMemory {
    qint64 rss = -1, trimmed = -1, constructed = -1, anonymous = -1;
    int rows = -1;
};

ChildMemory measureChild(const QString &folder, bool notesOnly)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {notesOnly ? QStringLiteral("--rss-notes") : QStringLiteral("--rss-child"), folder});
    ChildMemory m;
    if (!p.waitForFinished(120'000))
        return m;
    const QList<QByteArray> f = p.readAllStandardOutput().simplified().split(' ');
    if (f.size() == 5) {
        m.rss = f[0].toLongLong();
        m.trimmed = f[1].toLongLong();
        m.rows = f[2].toInt();
        m.constructed = f[3].toLongLong();
        m.anonymous = f[4].toLongLong();
    }
    return m;
}

ChildMemory leastOf(const QString &folder, int runs, bool notesOnly = false)
{
    ChildMemory least;
    for (int i = 0; i < runs; ++i) {
        const ChildMemory m = measureChild(folder, notesOnly);
        if (least.rss < 0 || (m.rss >= 0 && m.rss < least.rss))
            least = m;
    }
    return least;
}

// --- the measurements -------------------------------------------------------------------------------

// A store with one large group, for the memory and start-up measurements.
struct LargeStore {
    const StoreFolder *folder;
    qint64 indexSize;
    int rows;
    QString label; // "100,000 notes"
};

void measureMemory(const std::vector<LargeStore> &stores, const StoreFolder &empty)
{
    progress(QStringLiteral("3. memory (child processes)"));
    // Two notes whose titles need other fonts than the window's own text.
    const StoreFolder few{QStringLiteral("1:Встреча в Москве\r\n2:日本語のメモ café\r\n").toUtf8()};
    const ChildMemory f = leastOf(few.path(), 3);
    const ChildMemory e = leastOf(empty.path(), 3);
    const ChildMemory en = leastOf(empty.path(), 3, true);
    section(3, QStringLiteral("Memory with the notes shown, above an empty group (child processes)"));
    for (const LargeStore &store : stores) {
        const ChildMemory b = leastOf(store.folder->path(), 3);
        const ChildMemory bn = leastOf(store.folder->path(), 3, true);
        if (e.rss < 0 || b.rss < 0 || b.rows != store.rows || bn.rows != store.rows) {
            addLine({store.label + QStringLiteral(": resident memory"), QStringLiteral("-"), {}, {},
                     QStringLiteral("<= 1.50x"), QStringLiteral("FAILED (child did not report)")});
            continue;
        }
        const double size = double(store.indexSize);
        const double extra = double(b.rss - e.rss);
        addLine({store.label + QStringLiteral(": resident above empty / index file size"), mib(extra), mib(size),
                 times(extra / size), QStringLiteral("<= 1.50x"),
                 extra / size <= 1.5 ? QStringLiteral("OK") : QStringLiteral("OVER")});
        // A share of the memory against the index file's size.
        auto perIndexFile = [&](const QString &what, qint64 bytes) {
            infoLine(what, mib(double(bytes)), mib(size), times(double(bytes) / size));
        };
        perIndexFile(QStringLiteral("  same after malloc_trim (no free heap kept)"), b.trimmed - e.trimmed);
        perIndexFile(QStringLiteral("  of which the NoteIndex alone (readNoteIndex, no window)"), bn.rss - en.rss);
        perIndexFile(QStringLiteral("  up to the window constructed, before show"), b.constructed - e.constructed);
        perIndexFile(QStringLiteral("  of which the program's own (anonymous; no mapped fonts)"), b.anonymous - e.anonymous);
        perIndexFile(QStringLiteral("  above 2 notes whose titles use the same fonts"), b.rss - f.rss);
        infoLine(QStringLiteral("  resident: empty group / ") + store.label, mib(double(e.rss)), mib(double(b.rss)));
    }
    infoLine(QStringLiteral("2 notes with Cyrillic/CJK titles above empty (their fonts)"), mib(double(f.rss - e.rss)));
}

// In a child process: opens the window over the store in `folder` as the
// program does at start, and prints "shown <rows> <constructor ms> <show and
// paint ms>" once the list is painted.
int startChild(const QString &folder)
{
    QDir::setCurrent(folder);
    const QString settingsPath = QDir(folder).filePath(QStringLiteral("Quillbox.ini"));
    YesPrompter prompter;
    QElapsedTimer t;
    t.start();
    MainWindow w(settingsPath, prompter);
    const double constructed = double(t.nsecsElapsed()) / 1e6;
    showAndPaint(w);
    const double shown = double(t.nsecsElapsed()) / 1e6;
    std::printf("shown %d %.3f %.3f\n", w.model()->rowCount(), constructed, shown - constructed);
    std::fflush(stdout);
    return 0;
}

struct ChildStart {
    double total = std::numeric_limits<double>::infinity();
    double construct = total, show = total;
    int rows = -1;
};

// From starting a child process to its "shown" line, with the child's own
// split of that time.
ChildStart timeChildStart(const QString &folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-child"), folder});
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(60'000))
        out += p.readAllStandardOutput();
    ChildStart c;
    c.total = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(60'000);
    const QList<QByteArray> f = out.simplified().split(' ');
    if (f.size() == 4 && f[0] == "shown") {
        c.rows = f[1].toInt();
        c.construct = f[2].toDouble();
        c.show = f[3].toDouble();
    }
    return c;
}

// Rows of the list the window shows at start: more than fit.
constexpr int ScreenRows = 40;

// The first lines of a file.
QByteArray firstLines(const QString &path, int count)
{
    QFile f(path);
    QByteArray out;
    if (f.open(QIODevice::ReadOnly))
        for (int i = 0; i < count && !f.atEnd(); ++i)
            out += f.readLine();
    return out;
}

// What a page fault costs here: each first write to a 4 KiB page of fresh
// memory, in microseconds (best of several runs). Virtual machines differ
// widely; the start-up of a large group pays it for every page it fills.
double firstTouchMicros()
{
    constexpr size_t size = size_t(8) << 20;
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 5; ++run) {
        void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return -1;
        madvise(memory, size, MADV_NOHUGEPAGE);
        auto *bytes = static_cast<volatile char *>(memory);
        QElapsedTimer t;
        t.start();
        for (size_t at = 0; at < size; at += 4096)
            bytes[at] = 1;
        best = std::min(best, double(t.nsecsElapsed()) / 1e3 / double(size / 4096));
        munmap(memory, size);
    }
    return best;
}

void measureStartUp(const std::vector<LargeStore> &stores, const StoreFolder &empty)
{
    progress(QStringLiteral("4. start-up to the window shown"));
    struct Start {
        double total = std::numeric_limits<double>::infinity();
        double construct = total, show = total;
        ChildStart child;
        bool right = true;
    };
    auto startOnce = [](const StoreFolder &folder, int wantedRows, Start &best) {
        folder.makeCurrent();
        const QString settingsPath = folder.settingsPath();
        YesPrompter prompter;
        QElapsedTimer t;
        t.start();
        {
            MainWindow w(settingsPath, prompter);
            const double constructed = double(t.nsecsElapsed()) / 1e6;
            const bool painted = showAndPaint(w);
            const double total = double(t.nsecsElapsed()) / 1e6;
            best.total = std::min(best.total, total);
            best.construct = std::min(best.construct, constructed);
            best.show = std::min(best.show, total - constructed);
            best.right &= painted && w.model()->rowCount() == wantedRows && prompter.errors.isEmpty();
        }
        dropDeferredDeletes();
    };
    Start warmUp, e;
    std::vector<Start> b(stores.size());
    startOnce(empty, 0, warmUp); // the first window of the process loads styles, fonts and icons
    for (int i = 0; i < 7; ++i) {
        startOnce(empty, 0, e);
        for (size_t k = 0; k < stores.size(); ++k)
            startOnce(*stores[k].folder, stores[k].rows, b[k]);
    }
    progress(QStringLiteral("4. start-up of child processes"));
    auto startChildOnce = [](const StoreFolder &folder, int rows, Start &s) {
        const ChildStart c = timeChildStart(folder.path());
        s.right &= c.rows == rows;
        if (c.total < s.child.total)
            s.child = c;
    };
    // Two notes whose titles need other fonts than the window's own text:
    // what finding and loading those fonts adds to any start.
    const StoreFolder few{QStringLiteral("1:Встреча в Москве\r\n2:日本語のメモ café\r\n").toUtf8()};
    // The first screen of the large stores alone: what painting those rows
    // adds to any start, however many notes follow them.
    const StoreFolder screen{firstLines(stores.front().folder->defaultIndexPath(), ScreenRows)};
    Start f, sc;
    for (int i = 0; i < 7; ++i) {
        startChildOnce(empty, 0, e);
        startChildOnce(few, 2, f);
        startChildOnce(screen, ScreenRows, sc);
        for (size_t k = 0; k < stores.size(); ++k)
            startChildOnce(*stores[k].folder, stores[k].rows, b[k]);
    }
    section(4, QStringLiteral("Start-up to the window shown and its first paint processed"));
    for (size_t k = 0; k < stores.size(); ++k) {
        // The aim: 1.1x the empty store's start with 100,000 notes, 2x with a million.
        const double aim = stores[k].rows >= 1'000'000 ? 2.0 : 1.1;
        ratioLine(QStringLiteral("whole process: exec..painted, %1 vs empty").arg(stores[k].label), b[k].child.total,
                  e.child.total, aim, e.right && b[k].right);
        infoLine(QStringLiteral("  of which the constructor"), ms(b[k].child.construct), ms(e.child.construct),
                 times(b[k].child.construct / e.child.construct));
        infoLine(QStringLiteral("  of which showAtStart + first paint"), ms(b[k].child.show), ms(e.child.show),
                 times(b[k].child.show / e.child.show));
        infoLine(QStringLiteral("  against 2 notes whose titles use the same fonts"), ms(b[k].child.total),
                 ms(f.child.total), times(b[k].child.total / f.child.total));
        infoLine(QStringLiteral("  against its first %1 notes alone (the same first screen)").arg(ScreenRows),
                 ms(b[k].child.total), ms(sc.child.total), times(b[k].child.total / sc.child.total));
        infoLine(QStringLiteral("  in process: new MainWindow..painted"), ms(b[k].total), ms(e.total),
                 times(b[k].total / e.total));
        infoLine(QStringLiteral("    of which the constructor (settings, groups, note list)"), ms(b[k].construct),
                 ms(e.construct), times(b[k].construct / e.construct));
        infoLine(QStringLiteral("    of which showAtStart + first paint"), ms(b[k].show), ms(e.show),
                 times(b[k].show / e.show));
        if (!e.right || !b[k].right)
            infoLine(QStringLiteral("  !! list not painted, wrong row count or a message shown"), {});
    }
    infoLine(QStringLiteral("first window of the process, empty store"), ms(warmUp.total));
    infoLine(QStringLiteral("whole process, 2 notes with Cyrillic/CJK titles vs empty (their fonts)"),
             ms(f.child.total), ms(e.child.total), times(f.child.total / e.child.total));
    infoLine(QStringLiteral("whole process, the first %1 notes vs empty (painting a screen of titles)").arg(ScreenRows),
             ms(sc.child.total), ms(e.child.total), times(sc.child.total / e.child.total));
    const double touch = firstTouchMicros();
    addLine({QStringLiteral("this machine: first touch of a 4 KiB page of fresh memory"),
             QString::number(touch, 'f', 2) + QStringLiteral(" us"), {}, {}, {}, QStringLiteral("info")});
}

// Start-up over a group whose 100,000 notes have their files, as the
// program starts: with and without the clean-up of leftovers begun right
// after showAtStart. The folders are listed on a thread of their own, so the
// window should be painted as soon as without it.
void measureStartUpWithFiles(const QByteArray &largeIndex)
{
    progress(QStringLiteral("7. writing 100,000 note files"));
    const StoreFolder folder{largeIndex};
    std::vector<int> ids(Large);
    std::iota(ids.begin(), ids.end(), 1);
    folder.writeNotes(DefaultGroup, ids);
    folder.makeCurrent();

    progress(QStringLiteral("7. start-up over 100,000 note files, with the clean-up of leftovers"));
    struct Start {
        double painted = std::numeric_limits<double>::infinity();
        double cleaned = painted;
        bool right = true;
    };
    auto startOnce = [&](bool cleanUp, Start &best) {
        // The start after an unclean end: the clean-up lists the folders.
        if (cleanUp)
            QFile::remove(folder.path(QStringLiteral("Notes/") + RunMark::ClosedName.toString()));
        YesPrompter prompter;
        QElapsedTimer t;
        t.start();
        {
            MainWindow w(folder.settingsPath(), prompter);
            bool cleaned = false;
            QObject::connect(&w, &MainWindow::leftoversCleanedUp, [&] { cleaned = true; });
            const bool painted = runUntilPainted(noteList(w)->viewport(), [&] {
                w.showAtStart();
                if (cleanUp)
                    w.cleanUpLeftovers();
            });
            best.painted = std::min(best.painted, double(t.nsecsElapsed()) / 1e6);
            if (cleanUp) {
                QElapsedTimer guard;
                guard.start();
                while (!cleaned && guard.elapsed() < 60'000)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                best.cleaned = std::min(best.cleaned, double(t.nsecsElapsed()) / 1e6);
            }
            best.right &= painted && w.model()->rowCount() == Large && prompter.errors.isEmpty()
                && (cleaned || !cleanUp);
        }
        dropDeferredDeletes();
    };
    Start with, without;
    for (int i = 0; i < 5; ++i) {
        startOnce(false, without);
        startOnce(true, with);
    }
    Notebook notebook(QStringLiteral("Notes\\"));
    notebook.loadGroups();
    const double load = best(5, noSetup, [&] { notebook.loadNotes(); });
    const double listing = best(5, noSetup, [&] { g_sink = notebook.cleanUpLeftovers().removed.size(); });

    section(7, QStringLiteral("Start-up over 100,000 note files, with the clean-up of leftovers"));
    ratioLine(QStringLiteral("new MainWindow..painted, clean-up begun vs none"), with.painted, without.painted, 1.1,
              with.right && without.right);
    infoLine(QStringLiteral("  new MainWindow..clean-up done"), ms(with.cleaned));
    infoLine(QStringLiteral("  Notebook::cleanUpLeftovers vs loadNotes, 100,000 notes"), ms(listing), ms(load),
             times(listing / load));
    if (!with.right || !without.right)
        infoLine(QStringLiteral("  !! list not painted, wrong row count, a message shown or no clean-up"), {});
}

// --- the clean-up of leftovers over a million note files -----------------------------------

// The CPU time this thread has used.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// What `ls -f` does: every name of the folder, nothing else.
qsizetype listNames(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    qsizetype n = 0;
    if (!dir)
        return -1;
    while (::readdir(dir))
        ++n;
    ::closedir(dir);
    return n;
}

// How the clean-up listed a folder before: a QDirIterator over its files,
// each name made into text and looked at.
qsizetype listAsBefore(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks);
    qsizetype n = 0;
    while (it.hasNext()) {
        it.next();
        n += it.fileName().endsWith(u".deleted") || it.fileName().contains(u".~qb-");
    }
    return n;
}

struct Cost {
    double wall = std::numeric_limits<double>::infinity();
    double cpu = wall;
};

// Runs f on a thread of its own, as the window runs its listing; the best
// wall time and the best CPU time of that thread over `reps` runs.
template <class F>
Cost onThread(int reps, F &&f, QThread::Priority priority = QThread::NormalPriority)
{
    Cost c;
    for (int i = 0; i < reps; ++i) {
        double wall = 0, cpu = 0;
        QThread *t = QThread::create([&] {
            const double cpu0 = threadCpuMs();
            wall = millis(f);
            cpu = threadCpuMs() - cpu0;
        });
        t->start(priority);
        t->wait();
        delete t;
        c.wall = std::min(c.wall, wall);
        c.cpu = std::min(c.cpu, cpu);
    }
    return c;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A million note files in one group: the clean-up after an unclean end
// against listing the folder, a search typed while it runs against a
// settled one, and how soon a start is done after a clean end and after an
// unclean one.
void measureCleanUpAtMillion(const QStringList &titles)
{
    // Writing the files takes minutes and removing them longer: with
    // QUILLBOX_BENCH_KEEP=<folder> they are written there once and kept.
    const QString keep = qEnvironmentVariable("QUILLBOX_BENCH_KEEP");
    const std::unique_ptr<StoreFolder> kept = keep.isEmpty()
        ? std::make_unique<StoreFolder>(QByteArray())
        : std::make_unique<StoreFolder>(StoreFolder::Kept{}, keep);
    const StoreFolder &folder = *kept;
    if (keep.isEmpty() || !folder.ready()) {
        progress(QStringLiteral("8. writing 1,000,000 note files"));
        folder.create(noteIndexBytes(titles, Huge));
        std::vector<int> ids(Huge);
        std::iota(ids.begin(), ids.end(), 1);
        folder.writeNotes(DefaultGroup, ids);
    }
    folder.makeCurrent();
    const QString groupFolder = folder.path(QStringLiteral("Notes/Default"));

    progress(QStringLiteral("8. listing the folder, and the clean-up's search"));
    Notebook notebook(QStringLiteral("Notes\\"));
    notebook.loadGroups();
    const auto search = notebook.leftoverSearch();
    qsizetype names = 0, found = -1, before = 0;
    const Cost listing = onThread(3, [&] { names = listNames(groupFolder); });
    const Cost cleanUp = onThread(3, [&] {
        found = 0;
        for (const FoundLeftovers &f : search())
            found += f.temporary.size() + f.setAsideIds.size() + f.removedGroups.size();
    });
    const Cost asBefore = onThread(3, [&] { before = listAsBefore(groupFolder); });
    double lsF = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        lsF = std::min(lsF, millis([&] {
                           ls.start(QStringLiteral("ls"), {QStringLiteral("-f"), groupFolder});
                           ls.waitForFinished(-1);
                       }));
    }

    progress(QStringLiteral("8. a search typed while the clean-up runs"));
    std::vector<double> settled, during, duringNormal;
    {
        Session s(folder);
        MainWindow &w = *s.window;
        showAndPaint(w);
        SearchBox *box = searchBox(w);
        const QStringList keys{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")};
        // One round: the box emptied, then "a", "ab", "abc" typed.
        auto typeRound = [&](std::vector<double> &out) {
            box->setText(QString());
            QApplication::processEvents();
            for (const QString &k : keys) {
                out.push_back(millis([&] { box->setText(k); }));
                QApplication::processEvents();
            }
        };
        // The clean-up's search again and again on a thread, as the window
        // starts it, while `on`; between rounds it waits.
        struct Lister {
            std::atomic<bool> on{false}, stop{false}, busy{false};
            QThread *thread = nullptr;
        };
        auto startLister = [&](Lister &l, QThread::Priority priority) {
            l.thread = QThread::create([&l, &search] {
                while (!l.stop) {
                    if (l.on) {
                        l.busy = true;
                        g_sink = qsizetype(search().size());
                        l.busy = false;
                    } else {
                        QThread::msleep(2);
                    }
                }
            });
            l.thread->start(priority);
        };
        auto roundWith = [&](Lister &l, std::vector<double> &out) {
            l.on = true;
            QThread::msleep(20);
            typeRound(out);
            l.on = false;
            while (l.busy)
                QThread::msleep(1);
        };
        Lister idle, normal;
        startLister(idle, QThread::IdlePriority);
        startLister(normal, QThread::NormalPriority);
        // Rounds in turn, so that the machine's other load falls on all three.
        for (int rep = 0; rep < 7; ++rep) {
            typeRound(settled);
            roundWith(idle, during);
            roundWith(normal, duringNormal);
        }
        for (Lister *l : {&idle, &normal}) {
            l->stop = true;
            l->thread->wait();
            delete l->thread;
        }
    }
    dropDeferredDeletes();

    // What a start adds on the window's thread: the run's mark written and
    // flushed into the store root, after a look at what is there.
    std::vector<double> marking;
    for (int i = 0; i < 7; ++i) {
        RunMark mark;
        marking.push_back(millis([&] { mark.open(QStringLiteral("Notes\\")); }));
        QFile::remove(nativePath(mark.path()));
    }

    progress(QStringLiteral("8. start-up after a clean end and after an unclean one"));
    // From new MainWindow to the clean-up done (leftoversCleanedUp), as the
    // program starts: the store marked open, the clean-up begun.
    auto startOnce = [&](bool unclean) {
        if (unclean)
            QFile::remove(folder.path(QStringLiteral("Notes/") + RunMark::ClosedName.toString()));
        YesPrompter prompter;
        double done = std::numeric_limits<double>::infinity();
        bool needed = false;
        QElapsedTimer t;
        t.start();
        {
            MainWindow w(folder.settingsPath(), prompter);
            bool cleaned = false;
            QObject::connect(&w, &MainWindow::leftoversCleanedUp, [&] { cleaned = true; });
            runUntilPainted(noteList(w)->viewport(), [&] {
                w.showAtStart();
                w.cleanUpLeftovers();
            });
            needed = w.leftoverCleanUpNeeded();
            while (!cleaned && t.elapsed() < 120'000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            done = double(t.nsecsElapsed()) / 1e6;
        }
        dropDeferredDeletes();
        return std::pair{done, needed == unclean};
    };
    double afterClean = std::numeric_limits<double>::infinity(), afterUnclean = afterClean;
    bool startsRight = true;
    for (int i = 0; i < 3; ++i) {
        const auto [u, uRight] = startOnce(true);
        const auto [c, cRight] = startOnce(false);
        afterUnclean = std::min(afterUnclean, u);
        afterClean = std::min(afterClean, c);
        startsRight &= uRight && cRight;
    }

    section(8, QStringLiteral("The clean-up of leftovers over 1,000,000 note files in one group"));
    ratioLine(QStringLiteral("clean-up's search, thread CPU (baseline: readdir of every name, thread CPU)"), cleanUp.cpu,
              listing.cpu, 1.2, found == 0 && names == Huge + 3);
    infoLine(QStringLiteral("  the same, wall"), ms(cleanUp.wall), ms(listing.wall), times(cleanUp.wall / listing.wall));
    infoLine(QStringLiteral("  `ls -f` of the folder, whole process, wall"), ms(lsF), ms(listing.wall),
             times(lsF / listing.wall));
    infoLine(QStringLiteral("  the clean-up's listing before (QDirIterator), thread CPU"), ms(asBefore.cpu),
             ms(listing.cpu), times(asBefore.cpu / listing.cpu));
    const double still = median(settled), busy = median(during), busyNormal = median(duringNormal);
    ratioLine(QStringLiteral("search keystroke during the clean-up vs settled (median of 21)"), busy, still, 1.2);
    infoLine(QStringLiteral("  the same with the listing at normal priority"), ms(busyNormal), ms(still),
             times(busyNormal / still));
    infoLine(QStringLiteral("  slowest keystroke: settled, during, during at normal priority"),
             ms(*std::max_element(settled.begin(), settled.end())),
             ms(*std::max_element(during.begin(), during.end())),
             ms(*std::max_element(duringNormal.begin(), duringNormal.end())));
    infoLine(QStringLiteral("RunMark::open, the mark written and flushed (median of 7)"), ms(median(marking)));
    worksLine(QStringLiteral("new MainWindow..clean-up done, after an unclean end"), afterUnclean, {}, {}, startsRight);
    worksLine(QStringLiteral("new MainWindow..clean-up done, after a clean end (nothing listed)"), afterClean,
              ms(afterUnclean), times(afterClean / afterUnclean), startsRight);
    progress(QStringLiteral("8. done%1").arg(keep.isEmpty() ? QStringLiteral(", removing the files") : QString()));
}

void measureFillAndSearch(Session &s, const StoreFolder &folder)
{
    MainWindow &w = *s.window;
    NoteTable *list = noteList(w);
    SearchBox *search = searchBox(w);
    const QString index = folder.defaultIndexPath();

    progress(QStringLiteral("1. reloadNoteList, 100,000 notes"));
    const double base = best(15, noSetup, [&] { g_sink = readAndSplit(index); });
    const double fill = best(15, noSetup, [&] { w.reloadNoteList(false); });
    const bool rowsRight = w.model()->rowCount() == Large;
    const Store &store = w.notebook().store();
    const double readDecode = best(15, noSetup, [&] { g_sink = decodeIndexBytes(readWholeFile(store.noteIndexPath(DefaultGroup))).size(); });
    const double readNotes = best(15, noSetup, [&] { g_sink = store.readNoteIndex(DefaultGroup).size(); });
    double painted = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5; ++i)
        painted = std::min(painted, millis([&] { runUntilPainted(list->viewport(), [&] { w.reloadNoteList(false); }); }));
    section(1, QStringLiteral("reloadNoteList(false), 100,000 notes (%1 index)").arg(mib(double(QFile(index).size()))));
    ratioLine(QStringLiteral("reloadNoteList vs QFile read + split at line ends"), fill, base, 3.0, rowsRight);
    infoLine(QStringLiteral("  of which readWholeFile + decodeIndexBytes"), ms(readDecode), ms(base), times(readDecode / base));
    infoLine(QStringLiteral("  of which Store::readNoteIndex (read, decode, split)"), ms(readNotes), ms(base),
             times(readNotes / base));
    infoLine(QStringLiteral("  reloadNoteList + repaint of the list"), ms(painted), ms(base), times(painted / base));

    progress(QStringLiteral("2. one search keystroke"));
    const QList<QString> titles = titlesOf(w.notebook().notes());
    struct Key {
        QString text;
        double box = std::numeric_limits<double>::infinity();
        double withPaint = std::numeric_limits<double>::infinity();
        double scan = 0;
        size_t hits = 0, plainHits = 0;
    };
    std::vector<Key> keys{{QStringLiteral("ab")}, {QStringLiteral("abc")}};
    for (Key &k : keys) {
        k.scan = best(9, noSetup, [&] { k.plainHits = plainScan(titles, k.text).size(); });
        g_sink = qsizetype(k.plainHits);
    }
    for (int rep = 0; rep < 9; ++rep) {
        search->setText(QString());
        QApplication::processEvents();
        for (Key &k : keys) { // "ab", then "abc" on top of it: two keystrokes
            k.box = std::min(k.box, millis([&] { search->setText(k.text); }));
            k.hits = w.notebook().shown().hits.size();
            QApplication::processEvents();
        }
        search->setText(QString());
        QApplication::processEvents();
        for (Key &k : keys) {
            k.withPaint = std::min(k.withPaint, millis([&] {
                                       runUntilPainted(list->viewport(), [&] { search->setText(k.text); });
                                   }));
        }
    }
    search->setText(QString());
    QApplication::processEvents();
    section(2, QStringLiteral("One search keystroke (btn12 setText), 100,000 titles"));
    for (const Key &k : keys) {
        const QString prefix = &k == &keys.front() ? QStringLiteral("\"\" -> \"") : QStringLiteral("\"ab\" -> \"");
        ratioLine(QStringLiteral("keystroke %1%2\" (%3 hits) vs contains() scan")
                      .arg(prefix, k.text)
                      .arg(k.hits),
                  k.box, k.scan, 2.0, k.box < 16.0, QStringLiteral("<= 2.00x, <16ms"));
        infoLine(QStringLiteral("  same keystroke + repaint of the list"), ms(k.withPaint), ms(k.scan),
                 times(k.withPaint / k.scan));
    }
}

// Selects the rows with the given step (0, step, 2*step, ...) through the
// list's selection model, as the mouse or keyboard would.
void selectEvery(MainWindow &w, int step)
{
    NoteListModel *m = w.model();
    QItemSelection selection;
    for (int row = 0; row < m->rowCount(); row += step)
        selection.append(QItemSelectionRange(m->index(row, 0), m->index(row, 1)));
    noteList(w)->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The ids of the rows with the given step in a whole group of `count` notes
// (row 0 shows the newest note, id count).
std::vector<int> idsOfEvery(int count, int step)
{
    std::vector<int> ids;
    for (int row = 0; row < count; row += step)
        ids.push_back(count - row);
    return ids;
}

void measureDeleteAndMove(Session &s, const StoreFolder &folder, const QByteArray &largeIndex, const QString &where)
{
    MainWindow &w = *s.window;
    SearchBox *search = searchBox(w);
    const Store &store = w.notebook().store();
    const std::vector<int> deletedIds = idsOfEvery(Large, 2);
    const std::vector<int> movedIds = idsOfEvery(Large, 10);
    std::vector<int> allIds(Large);
    for (int i = 0; i < Large; ++i)
        allIds[size_t(i)] = i + 1;

    progress(QStringLiteral("6. %1: writing 100,000 note files").arg(where));
    const double writeAll = millis([&] { folder.writeNotes(DefaultGroup, allIds); });
    progress(QStringLiteral("   took %1").arg(ms(writeAll)));

    search->setText(QString());
    w.reloadNoteList(false);
    const double rewrite = best(7, noSetup, [&] { store.writeNoteIndex(DefaultGroup, w.notebook().notes()); });
    // The index each command leaves: the baseline writes the same one.
    auto without = [&](const std::vector<int> &ids) {
        std::vector<qsizetype> positions;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            positions.push_back(*it - 1);
        NoteIndex left = w.notebook().notes();
        left.removePositions(positions);
        return left;
    };
    const NoteIndex afterDelete = without(deletedIds);
    const NoteIndex afterMove = without(movedIds);
    const double deleteRewrite = best(7, noSetup, [&] { store.writeNoteIndex(DefaultGroup, afterDelete); });
    const double moveRewrite = best(7, noSetup, [&] { store.writeNoteIndex(DefaultGroup, afterMove); });

    auto restore = [&](const std::vector<int> &ids) {
        folder.setDefaultIndex(largeIndex);
        folder.writeNotes(DefaultGroup, ids);
        folder.clearOther();
        w.reloadNoteList(false);
    };
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Each command alternates with the same file work done alone, so that both
    // see the same state of the disk; the rest is the difference of the bests.
    progress(QStringLiteral("6. %1: deleting 50,000 of 100,000 rows").arg(where));
    std::vector<QString> deletedPaths;
    for (const int id : deletedIds)
        deletedPaths.push_back(nativePath(store.notePath(DefaultGroup, QString::number(id))));
    std::vector<QByteArray> deletedNative;
    for (const QString &p : deletedPaths)
        deletedNative.push_back(QFile::encodeName(p));
    bool deleteRight = true;
    double del = inf, removeOnly = inf;
    for (int rep = 0; rep < 3; ++rep) {
        restore(deletedIds);
        selectEvery(w, 2);
        QApplication::processEvents();
        s.prompter.errors.clear();
        const double command = millis([&] { w.deleteSelectedNotes(); });
        deleteRight &= w.model()->rowCount() == Large - Deleted && s.prompter.errors.isEmpty()
            && !QFile::exists(folder.path(QStringLiteral("Notes/Default/%1").arg(Large)));
        restore(deletedIds);
        // The file work the command must do: each file set aside (a rename,
        // so that a failed index write can put every file back), then removed.
        const double files = millis([&] {
            for (const QByteArray &p : deletedNative)
                std::rename(p.constData(), (p + ".deleted").constData());
            for (const QByteArray &p : deletedNative)
                ::unlink((p + ".deleted").constData());
        });
        del = std::min(del, command);
        removeOnly = std::min(removeOnly, files);
    }

    progress(QStringLiteral("6. %1: moving 10,000 of 100,000 rows to \"Other\"").arg(where));
    std::vector<std::pair<QString, QString>> moves;
    for (const int id : movedIds)
        moves.emplace_back(store.notePath(DefaultGroup, QString::number(id)),
                           store.notePath(OtherGroup, QString::number(moves.size() + 1)));
    std::vector<std::pair<QByteArray, QByteArray>> movesNative;
    for (const auto &[from, to] : moves)
        movesNative.emplace_back(QFile::encodeName(nativePath(from)), QFile::encodeName(nativePath(to)));
    NoteIndex movedIndex;
    for (size_t i = 0; i < moves.size(); ++i)
        movedIndex.append(QString::number(i + 1), w.notebook().notes().title(movedIds[i] - 1));
    bool moveRight = true;
    double move = inf, moveFilesOnly = inf;
    for (int rep = 0; rep < 3; ++rep) {
        restore(movedIds);
        selectEvery(w, 10);
        QApplication::processEvents();
        s.prompter.errors.clear();
        const double command = millis([&] { w.moveSelectedNotes(OtherGroupPosition); });
        moveRight &= w.model()->rowCount() == Large - Moved && s.prompter.errors.isEmpty()
            && store.readNoteIndex(OtherGroup).size() == Moved;
        restore(movedIds);
        // The file work the command must do: one rename per note, and the
        // target group's index of the moved notes written.
        const double files = millis([&] {
            for (const auto &[from, to] : movesNative)
                std::rename(from.constData(), to.constData());
            store.writeNoteIndex(OtherGroup, movedIndex);
        });
        move = std::min(move, command);
        moveFilesOnly = std::min(moveFilesOnly, files);
    }
    // Two cheaper ways to move the same files: the store's routine without
    // its flush to disk (read, plain write, remove), and a rename.
    const double copyNoSync = best(3, [&] { restore(movedIds); }, [&] {
        for (const auto &[from, to] : moves) {
            QFile out(nativePath(to));
            if (out.open(QIODevice::WriteOnly) && out.write(readWholeFile(from)) >= 0)
                QFile::remove(nativePath(from));
        }
    });
    const double plainRename = best(3, [&] { restore(movedIds); }, [&] {
        for (const auto &[from, to] : moves)
            QFile::rename(nativePath(from), nativePath(to));
    });
    restore(movedIds);

    const double deleteRest = std::max(0.0, del - removeOnly);
    const double moveRest = std::max(0.0, move - moveFilesOnly);
    section(6, QStringLiteral("Delete and move in a group of 100,000 notes, %1 (baseline: the file work + writing the index the command leaves)").arg(where));
    ratioLine(QStringLiteral("deleteSelectedNotes, 50,000 selected rows (every other)"), del, removeOnly + deleteRewrite,
              1.2, deleteRight);
    infoLine(QStringLiteral("  file work alone: 50,000 renames aside + 50,000 removals"), ms(removeOnly), ms(rewrite),
             times(removeOnly / rewrite));
    infoLine(QStringLiteral("  the rest, approx. (the command minus the file work)"), ms(deleteRest), ms(rewrite),
             times(deleteRest / rewrite));
    ratioLine(QStringLiteral("moveSelectedNotes, 10,000 rows to \"Other\""), move, moveFilesOnly + moveRewrite, 1.2,
              moveRight);
    infoLine(QStringLiteral("  file work alone: 10,000 renames + the target's index"), ms(moveFilesOnly), ms(rewrite),
             times(moveFilesOnly / rewrite));
    infoLine(QStringLiteral("  the rest, approx. (move minus the file work)"), ms(moveRest), ms(rewrite),
             times(moveRest / rewrite));
    infoLine(QStringLiteral("  for comparison: read + write without fsync + remove"), ms(copyNoSync), ms(rewrite),
             times(copyNoSync / rewrite));
    infoLine(QStringLiteral("  for comparison: QFile::rename, 10,000 files"), ms(plainRename), ms(rewrite),
             times(plainRename / rewrite));
    if (!deleteRight || !moveRight)
        infoLine(QStringLiteral("  !! wrong result: %1").arg(s.prompter.errors.join(u"; ")), {});
}

void measureMillion(Session &s, const StoreFolder &folder, const QStringList &titles)
{
    MainWindow &w = *s.window;
    NoteTable *table = noteList(w);
    SearchBox *search = searchBox(w);
    progress(QStringLiteral("5. 1,000,000 notes: writing the index"));
    const QByteArray bytes = noteIndexBytes(titles, Huge);
    folder.setDefaultIndex(bytes);
    search->setText(QString());

    progress(QStringLiteral("5. 1,000,000 notes: reloadNoteList"));
    const QString index = folder.defaultIndexPath();
    const double base = best(3, noSetup, [&] { g_sink = readAndSplit(index); });
    const double fill = best(3, noSetup, [&] { w.reloadNoteList(false); });
    const bool filled = w.model()->rowCount() == Huge;
    QApplication::processEvents();

    progress(QStringLiteral("5. 1,000,000 notes: search"));
    // Typed one key at a time: "a", "ab", "abc". Each keystroke is timed from
    // the text set in the box to the list's new row count (setText), and to
    // the list painted with its first rows.
    const QList<QString> list = titlesOf(w.notebook().notes());
    struct Key {
        QString text;
        double box = std::numeric_limits<double>::infinity();
        double withPaint = std::numeric_limits<double>::infinity();
        double scan = 0;
        double core = std::numeric_limits<double>::infinity(); // the title search alone
        size_t hits = 0, plainHits = 0;
        bool right = true;
    };
    std::vector<Key> keys{{QStringLiteral("a")}, {QStringLiteral("ab")}, {QStringLiteral("abc")}};
    for (Key &k : keys)
        k.scan = best(3, noSetup, [&] { k.plainHits = plainScan(list, k.text).size(); });
    {
        TitleSearch alone;
        std::vector<quint32> hits;
        for (int rep = 0; rep < 5; ++rep) {
            alone.forget();
            for (Key &k : keys)
                k.core = std::min(k.core, millis([&] { alone.run(w.notebook().notes(), k.text, hits); }));
        }
    }
    for (int rep = 0; rep < 3; ++rep) {
        search->setText(QString());
        QApplication::processEvents();
        for (Key &k : keys) {
            k.box = std::min(k.box, millis([&] { search->setText(k.text); }));
            k.hits = w.notebook().shown().hits.size();
            k.right &= k.hits > 0 && w.model()->rowCount() == int(k.hits);
            QApplication::processEvents();
        }
        search->setText(QString());
        QApplication::processEvents();
        for (Key &k : keys)
            k.withPaint = std::min(k.withPaint, millis([&] {
                                       k.right &= runUntilPainted(table->viewport(), [&] { search->setText(k.text); });
                                   }));
    }
    search->setText(QString());
    QApplication::processEvents();

    progress(QStringLiteral("5. 1,000,000 notes: scrolling"));
    search->setText(QString());
    QApplication::processEvents();
    bool scrolled = true;
    const double scroll = best(
        3,
        [&] {
            table->scrollToTop();
            QApplication::processEvents();
        },
        [&] { scrolled &= runUntilPainted(table->viewport(), [&] { table->scrollToBottom(); }); });
    const int lastVisible = table->rowAt(table->viewport()->height() - 2);
    scrolled &= lastVisible == Huge - 1 && w.model()->index(lastVisible, 0).data().toString() == u"1";

    // One note deleted, three times: the top row. The command reads, checks
    // and writes the whole index; the baseline is the durable write of the
    // index it leaves, the part no command can do without.
    progress(QStringLiteral("5. 1,000,000 notes: deleting one note"));
    const Store &store = w.notebook().store();
    double deleteOne = std::numeric_limits<double>::infinity(), rewriteLeft = deleteOne;
    bool deletedOne = true;
    for (int rep = 0; rep < 3; ++rep) {
        const int rows = w.model()->rowCount();
        const int id = Huge - rep; // row 0 shows the newest note
        folder.writeNotes(DefaultGroup, {id});
        selectEvery(w, rows);
        QApplication::processEvents();
        s.prompter.errors.clear();
        deleteOne = std::min(deleteOne, millis([&] { w.deleteSelectedNotes(); }));
        deletedOne &= w.model()->rowCount() == rows - 1 && s.prompter.errors.isEmpty()
            && !QFile::exists(folder.path(QStringLiteral("Notes/Default/%1").arg(id)));
        rewriteLeft = std::min(rewriteLeft,
                               millis([&] { store.writeNoteIndex(DefaultGroup, w.notebook().notes()); }));
        w.reloadNoteList(false);
    }

    section(5, QStringLiteral("1,000,000 notes in one group (%1 index)").arg(mib(double(bytes.size()))));
    worksLine(QStringLiteral("reloadNoteList (baseline: read + split)"), fill, ms(base), times(fill / base), filled);
    for (const Key &k : keys) {
        const QString from = &k == &keys.front() ? QString() : keys[size_t(&k - &keys.front()) - 1].text;
        ratioLine(QStringLiteral("keystroke \"%1\" -> \"%2\" (%3 hits) vs contains() scan").arg(from, k.text).arg(k.hits),
                  k.box, k.scan, 2.0, k.box < 16.0 && k.right, QStringLiteral("<= 2.00x, <16ms"));
        ratioLine(QStringLiteral("  same keystroke + first rows painted"), k.withPaint, k.scan, 2.0,
                  k.withPaint < 16.0 && k.right, QStringLiteral("<= 2.00x, <16ms"));
        infoLine(QStringLiteral("  of which TitleSearch::run alone"), ms(k.core), ms(k.scan), times(k.core / k.scan));
    }
    worksLine(QStringLiteral("scrollToBottom + paint"), scroll, {}, {}, scrolled);
    worksLine(QStringLiteral("deleteSelectedNotes, 1 row (baseline: writeNoteIndex of what is left)"), deleteOne,
              ms(rewriteLeft), times(deleteOne / rewriteLeft), deletedOne);
    folder.setDefaultIndex({});
}

// The offscreen platform warns at every window it shows; nothing else is dropped.
QtMessageHandler g_previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(u"propagateSizeHints"))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir; // keeps Qt from warning about a missing runtime folder
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    g_previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && (args[1] == u"--rss-child" || args[1] == u"--rss-notes"))
        return rssChild(args[2], args[1] == u"--rss-notes");
    if (args.size() == 3 && args[1] == u"--start-child")
        return startChild(args[2]);

    // "--part N" (repeatable) runs only those parts of the list of measurements.
    QList<int> parts;
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == u"--part")
            parts << args[i + 1].toInt();
    // Measurement 8 writes a million files: only when asked for.
    auto wanted = [&](int part) { return parts.isEmpty() ? part != 8 : parts.contains(part); };

    const QString startDir = QDir::currentPath();
    std::printf("Quillbox main window bench (platform %s; best of several runs)\n",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    progress(QStringLiteral("making 1,000,000 titles"));
    const QStringList titles = makeTitles(Huge);
    const QByteArray largeIndex = noteIndexBytes(titles, Large);
    {
        int nonAscii = 0;
        for (int i = 0; i < Large; ++i)
            nonAscii += titles[i].toUtf8().size() != titles[i].size();
        std::printf("100,000-note index: %lld bytes, %d titles with non-ASCII text\n", qlonglong(largeIndex.size()),
                    nonAscii);
    }

    const StoreFolder empty{QByteArray()};
    const StoreFolder big{largeIndex};
    if (wanted(3) || wanted(4)) {
        const QByteArray hugeIndex = noteIndexBytes(titles, Huge);
        const StoreFolder huge{hugeIndex};
        const std::vector<LargeStore> stores{
            {&big, largeIndex.size(), Large, QStringLiteral("100,000 notes")},
            {&huge, hugeIndex.size(), Huge, QStringLiteral("1,000,000 notes")}};
        if (wanted(3))
            measureMemory(stores, empty);
        if (wanted(4))
            measureStartUp(stores, empty);
    }
    if (wanted(7))
        measureStartUpWithFiles(largeIndex);
    if (wanted(8)) {
        measureCleanUpAtMillion(titles);
        QDir::setCurrent(startDir);
    }

    if (wanted(1) || wanted(2) || wanted(5) || wanted(6)) {
        const StoreFolder work{largeIndex};
        Session session(work);
        showAndPaint(*session.window);
        if (wanted(1) || wanted(2))
            measureFillAndSearch(session, work);
        if (wanted(6))
            measureDeleteAndMove(session, work, largeIndex, QStringLiteral("temp folder"));
        if (wanted(5))
            measureMillion(session, work, titles);
        if (!session.prompter.errors.isEmpty())
            std::printf("messages shown during the run: %s\n", qPrintable(session.prompter.errors.join(u"; ")));
        session.window.reset();
        dropDeferredDeletes();
        QDir::setCurrent(startDir);
    }
    // The same in memory, where a flush to disk costs nothing: what is left
    // is the commands' own work and the system calls.
    if (wanted(6) && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        const StoreFolder inMemory{largeIndex, QStringLiteral("/dev/shm")};
        Session session(inMemory);
        showAndPaint(*session.window);
        measureDeleteAndMove(session, inMemory, largeIndex, QStringLiteral("tmpfs /dev/shm"));
        session.window.reset();
        dropDeferredDeletes();
        QDir::setCurrent(startDir);
    }

    // In the order of the list of measurements.
    std::stable_sort(g_table.begin(), g_table.end(), [](const Line &a, const Line &b) { return a.part < b.part; });
    printTable();
    return 0;
}
