// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the program from outside, as a user would see it: keys sent
// through the X server (XTest), the moments the X server saw the program's
// windows repainted (Damage), the moments an index file was replaced on disk
// (inotify), and the program's CPU time and memory from /proc.
//
//   qbprobe start [options] -- program args...   starts the program, measures its start
//   qbprobe keys  [options] KEY...               sends keys to the focused window, measures
//                                                from the last one
//   qbprobe durable FILE [TIMES]                 the durable write of FILE's bytes
//                                                (temporary file, fsync, rename, folder fsync),
//                                                best of TIMES, in ms
//   qbprobe make-store COUNT FOLDER              a store of COUNT notes in one group, with a
//                                                second, empty group
//   qbprobe big-note MB lines|line FOLDER        a store with one note of MB megabytes, in
//                                                lines of some 60 characters or one line
//
// Options: --pid P (the program: its windows are found by _NET_WM_PID),
//          --index FOLDER (repeatable: an "Index.txt" replaced there is seen),
//          --settle MS (how long without CPU use or repaint ends the watch; 600),
//          --timeout MS (30000).
// A key is an xdotool-like name: "Return", "ctrl+s", "shift+Tab", or "text:abc".
// Prints one line of key=value pairs, times in ms from the moment the last key
// was sent (or the program was started):
//   pid first_paint last_paint index_first index_last idle cpu rss_kib hwm_kib
// "idle" is the end of the last 10 ms in which the program used more than
// 2.5 ms of CPU; a repaint of at most 12 x 30 pixels (a blinking caret) is no
// paint.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "qbprobe: %s\n", what.c_str());
    std::exit(2);
}

// CPU time of every thread of the process, in ms (schedstat: nanoseconds).
double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(tasks.c_str());
    if (!d)
        return -1;
    double total = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        FILE *f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r");
        if (!f)
            continue;
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1)
            total += double(ns) / 1e6;
        std::fclose(f);
    }
    closedir(d);
    return total;
}

long statusKib(pid_t pid, const char *field)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

// A 10 ms slice in which the program used more CPU than this is busy; a
// caret's blink costs less.
constexpr double BusyMs = 2.5;

struct Watch {
    Display *dpy = nullptr;
    int damageEvent = 0;
    pid_t pid = 0;
    int inotifyFd = -1;
    double t0 = 0;
    double settleMs = 600, timeoutMs = 30000;
    std::set<Window> windows;
    std::vector<Damage> damages;
    double firstPaint = -1, lastPaint = -1, indexFirst = -1, indexLast = -1, idle = 0;
    double cpuStart = 0, cpuEnd = 0;
    bool wantIndex = false;

    unsigned long windowPid(Window w)
    {
        static Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *data = nullptr;
        unsigned long result = 0;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                == Success
            && data && items == 1 && format == 32)
            result = *reinterpret_cast<unsigned long *>(data);
        if (data)
            XFree(data);
        return result;
    }

    // The program's top-level windows: children of the root or of a window
    // manager's frame.
    void findWindows()
    {
        Window rootRet, parent, *children = nullptr;
        unsigned n = 0;
        const Window root = DefaultRootWindow(dpy);
        if (!XQueryTree(dpy, root, &rootRet, &parent, &children, &n))
            return;
        std::vector<Window> candidates(children, children + n);
        if (children)
            XFree(children);
        for (size_t i = 0, top = candidates.size(); i < top; ++i) {
            Window *inner = nullptr;
            unsigned m = 0;
            if (XQueryTree(dpy, candidates[i], &rootRet, &parent, &inner, &m) && inner) {
                candidates.insert(candidates.end(), inner, inner + m);
                XFree(inner);
            }
        }
        for (const Window w : candidates) {
            if (windows.count(w) || windowPid(w) != unsigned(pid))
                continue;
            windows.insert(w);
            damages.push_back(XDamageCreate(dpy, w, XDamageReportRawRectangles));
        }
    }

    void readDamage()
    {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != damageEvent + XDamageNotify)
                continue;
            const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(ev);
            const double t = nowMs() - t0;
            if (std::getenv("QBPROBE_DEBUG"))
                std::fprintf(stderr, "%.1f damage %lx %dx%d+%d+%d\n", t, d.drawable, d.area.width, d.area.height,
                             d.area.x, d.area.y);
            if (d.area.width <= 12 && d.area.height <= 30)
                continue; // a caret
            if (firstPaint < 0)
                firstPaint = t;
            lastPaint = t;
        }
    }

    void readIndex()
    {
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = read(inotifyFd, buf, sizeof buf);
            if (n <= 0)
                return;
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len && std::strcmp(e->name, "Index.txt") == 0) {
                    const double t = nowMs() - t0;
                    if (std::getenv("QBPROBE_DEBUG"))
                        std::fprintf(stderr, "%.1f index\n", t);
                    if (indexFirst < 0)
                        indexFirst = t;
                    indexLast = t;
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

    // Runs until nothing happened for settleMs (and an index was seen, when
    // one is awaited), or the timeout.
    void run()
    {
        cpuStart = cpuMs(pid);
        double bucketStart = 0, bucketCpu = cpuStart, lastEvent = 0;
        for (;;) {
            pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {inotifyFd, POLLIN, 0}};
            poll(fds, inotifyFd >= 0 ? 2 : 1, 2);
            findWindows();
            readDamage();
            if (inotifyFd >= 0)
                readIndex();
            const double t = nowMs() - t0;
            if (t - bucketStart >= 10) {
                const double cpu = cpuMs(pid);
                if (cpu < 0)
                    break; // the program ended
                if (std::getenv("QBPROBE_DEBUG") && cpu - bucketCpu > 0.05)
                    std::fprintf(stderr, "%.1f cpu %.2f ms\n", t, cpu - bucketCpu);
                if (cpu - bucketCpu > BusyMs)
                    idle = t;
                bucketStart = t;
                bucketCpu = cpu;
                cpuEnd = cpu;
            }
            lastEvent = std::max({idle, lastPaint, indexLast});
            const bool awaited = !wantIndex || indexLast >= 0;
            if ((awaited && t - lastEvent > settleMs) || t > timeoutMs)
                break;
        }
    }

    void print() const
    {
        std::printf("pid=%d first_paint=%.1f last_paint=%.1f index_first=%.1f index_last=%.1f idle=%.1f cpu=%.1f "
                    "rss_kib=%ld hwm_kib=%ld\n",
                    int(pid), firstPaint, lastPaint, indexFirst, indexLast, idle, cpuEnd - cpuStart, statusKib(pid, "VmRSS"),
                    statusKib(pid, "VmHWM"));
        std::fflush(stdout);
    }
};

KeyCode keycode(Display *dpy, const std::string &name)
{
    std::string n = name;
    if (n == "ctrl")
        n = "Control_L";
    else if (n == "shift")
        n = "Shift_L";
    else if (n == "alt")
        n = "Alt_L";
    else if (n == " ")
        n = "space";
    const KeySym sym = XStringToKeysym(n.c_str());
    if (sym == NoSymbol)
        die("unknown key " + name);
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code)
        die("no key code for " + name);
    return code;
}

// Presses and releases one key with its modifiers; the time just before the
// last press is returned.
double sendKey(Display *dpy, const std::string &spec)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t plus; (plus = spec.find('+', from)) != std::string::npos && plus + 1 < spec.size(); from = plus + 1)
        parts.push_back(spec.substr(from, plus - from));
    parts.push_back(spec.substr(from));
    double pressed = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 == parts.size())
            pressed = nowMs();
        XTestFakeKeyEvent(dpy, keycode(dpy, parts[i]), True, CurrentTime);
    }
    for (size_t i = parts.size(); i-- > 0;)
        XTestFakeKeyEvent(dpy, keycode(dpy, parts[i]), False, CurrentTime);
    XSync(dpy, False);
    return pressed;
}

int durable(const char *file, int times)
{
    FILE *in = std::fopen(file, "rb");
    if (!in)
        die(std::string("cannot read ") + file);
    std::string bytes;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        bytes.append(buf, n);
    std::fclose(in);
    const std::string target = file;
    const std::string folder = target.substr(0, target.rfind('/'));
    const std::string temporary = target + ".durable-tmp";
    double best = 1e300;
    for (int i = 0; i < times; ++i) {
        const double t = nowMs();
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            die("cannot create " + temporary);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                die("write failed");
            done += size_t(n);
        }
        fsync(fd);
        close(fd);
        if (rename(temporary.c_str(), target.c_str()) != 0)
            die("rename failed");
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        fsync(dir);
        close(dir);
        best = std::min(best, nowMs() - t);
    }
    std::printf("durable=%.1f bytes=%zu\n", best, bytes.size());
    return 0;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        die("cannot write " + path);
    close(fd);
}

// Titles of words in several scripts, 10 to 60 characters, as the in-process
// benchmarks make them.
std::string title(std::mt19937 &rng)
{
    static const char *words[] = {"Meeting", "notes", "about", "the", "budget", "table", "for", "Q3", "review",
                                  "lamp", "report", "ideas", "weekend", "shopping", "list", "call", "Anna",
                                  "project", "draft", "recipe", "backup", "server", "travel", "invoice", "garden",
                                  "todo", "letter", "kitchen", "doctor", "birthday", "Berlin", "Lisbon", "sprint",
                                  "café", "Größe", "Zürich", "Москва", "встреча", "日本語", "メモ", "Kraków"};
    std::uniform_int_distribution<int> length(10, 60);
    std::uniform_int_distribution<size_t> pick(0, sizeof words / sizeof *words - 1);
    const size_t wanted = size_t(length(rng));
    std::string t;
    while (t.size() < wanted) {
        if (!t.empty())
            t += ' ';
        t += words[pick(rng)];
    }
    return t;
}

int makeStore(const std::string &folder, int count)
{
    mkdir(folder.c_str(), 0700);
    const std::string notes = folder + "/Notes";
    mkdir(notes.c_str(), 0700);
    mkdir((notes + "/Default").c_str(), 0700);
    mkdir((notes + "/Other").c_str(), 0700);
    writeFile(notes + "/Index.txt", "Default\r\nOther\r\n");
    writeFile(notes + "/Other/Index.txt", "");
    std::mt19937 rng(20201002);
    std::string index;
    index.reserve(size_t(count) * 48);
    const std::string body = "\xEF\xBB\xBF" "A short note.\r\nSecond line.";
    for (int i = 1; i <= count; ++i) {
        index += std::to_string(i) + ':' + title(rng) + "\r\n";
        writeFile(notes + "/Default/" + std::to_string(i), body);
    }
    writeFile(notes + "/Default/Index.txt", index);
    return 0;
}

int bigNote(const std::string &folder, int mb, bool oneLine)
{
    mkdir(folder.c_str(), 0700);
    const std::string notes = folder + "/Notes";
    mkdir(notes.c_str(), 0700);
    mkdir((notes + "/Default").c_str(), 0700);
    writeFile(notes + "/Index.txt", "Default\r\n");
    writeFile(notes + "/Default/Index.txt", "1:A large note\r\n");
    std::mt19937 rng(7);
    std::string body = "\xEF\xBB\xBF";
    const size_t size = size_t(mb) * 1000 * 1000;
    body.reserve(size + 64);
    size_t lineLength = 0;
    while (body.size() < size) {
        const std::string word = title(rng);
        body += word.substr(0, word.find(' '));
        lineLength += word.size();
        if (!oneLine && lineLength > 60) {
            body += "\r\n";
            lineLength = 0;
        } else {
            body += ' ';
        }
    }
    writeFile(notes + "/Default/1", body);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        die("usage: qbprobe start|keys|durable|make-store|big-note ...");
    const std::string mode = argv[1];
    if (mode == "durable" && argc >= 3)
        return durable(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5);
    if (mode == "make-store" && argc == 4)
        return makeStore(argv[3], std::atoi(argv[2]));
    if (mode == "big-note" && argc == 5)
        return bigNote(argv[4], std::atoi(argv[2]), std::string(argv[3]) == "line");

    Watch w;
    int i = 2;
    std::vector<std::string> indexFolders;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pid" && i + 1 < argc)
            w.pid = pid_t(std::atoi(argv[++i]));
        else if (a == "--index" && i + 1 < argc)
            indexFolders.push_back(argv[++i]);
        else if (a == "--settle" && i + 1 < argc)
            w.settleMs = std::atof(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc)
            w.timeoutMs = std::atof(argv[++i]);
        else if (a == "--")
            break;
        else if (a.rfind("--", 0) == 0)
            die("unknown option " + a);
        else
            break;
    }
    // Windows come and go between a listing and a question about one.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    w.dpy = XOpenDisplay(nullptr);
    if (!w.dpy)
        die("cannot open the display");
    int damageError = 0;
    if (!XDamageQueryExtension(w.dpy, &w.damageEvent, &damageError))
        die("the X server has no Damage extension");
    if (!indexFolders.empty()) {
        w.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const std::string &f : indexFolders)
            if (inotify_add_watch(w.inotifyFd, f.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
                die("cannot watch " + f);
        w.wantIndex = true;
    }

    if (mode == "start") {
        if (i < argc && std::string(argv[i]) == "--")
            ++i;
        if (i >= argc)
            die("start: no program");
        w.t0 = nowMs();
        const pid_t child = fork();
        if (child == 0) {
            // Not the probe's output: a caller reading it to its end would
            // wait for the program to end.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execv(argv[i], argv + i);
            _exit(127);
        }
        w.pid = child;
        w.run();
        w.print();
        return 0;
    }
    if (mode == "keys") {
        if (!w.pid)
            die("keys: --pid is needed");
        w.findWindows();
        std::vector<std::string> keys;
        for (; i < argc; ++i) {
            const std::string k = argv[i];
            if (k.rfind("text:", 0) == 0)
                for (char c : k.substr(5))
                    keys.emplace_back(1, c);
            else
                keys.push_back(k);
        }
        for (size_t k = 0; k + 1 < keys.size(); ++k)
            sendKey(w.dpy, keys[k]);
        w.t0 = nowMs();
        w.readDamage(); // what the earlier keys caused is not counted
        w.firstPaint = w.lastPaint = -1;
        w.t0 = keys.empty() ? nowMs() : sendKey(w.dpy, keys.back());
        w.run();
        w.print();
        return 0;
    }
    die("unknown mode " + mode);
}
