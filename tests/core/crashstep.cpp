// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command of the notebook on the store in the working folder and
// ends the process, with no clean-up at all, right before its write step
// number N (each whole-file write's steps, each rename, removal, folder
// creation and folder sync; reads are no steps). Prints "done" when the
// command finished before step N. The store is marked open first, as the
// program marks it, and marked closed when the command is done: the clean
// end of a run.
//
//   crashstep <command> <N>
//
// Or starts a write of the group index, says "ready" and waits for a line:
// "end" ends the run cleanly (the write dropped, the store marked closed);
// otherwise the test kills it.
//
//   crashstep hold
//
// The commands and the store they expect are those of tst_crashsteps.cpp.

#include "crashsteps.h"
#include "notebook.h"
#include "runmark.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace qb;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString root = QStringLiteral("Notes\\");
    RunMark mark;
    if (argc == 2 && argv[1] == std::string_view("hold")) {
        mark.open(root);
        const Store store(root);
        std::optional<PendingWrite> write(std::in_place, store.groupIndexPath(), "Default\r\nOther\r\nHeld\r\n");
        std::puts("ready");
        std::fflush(stdout);
        char line[16] = {};
        if (!std::fgets(line, sizeof line, stdin) || line != std::string_view("end\n"))
            return 1;
        write.reset();
        mark.close();
        return mark.isOpen() ? 1 : 0;
    }
    if (argc != 3) {
        std::fputs("usage: crashstep <command> <step> | crashstep hold\n", stderr);
        return 2;
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    const int stopAt = std::atoi(argv[2]);

    mark.open(root);
    Notebook notebook(root);
    notebook.loadGroups();
    notebook.loadNotes();

    static std::atomic<int> steps{0};
    static int last = 0;
    last = stopAt;
    FileFaults::setRule([](FileOperation operation, const QString &) -> std::optional<QString> {
        if (operation != FileOperation::Read && ++steps == last)
            std::_Exit(test::crashsteps::Killed); // as a kill would: nothing more reaches the disk
        return std::nullopt;
    });

    const QString error = test::crashsteps::run(notebook, command);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    FileFaults::clearRule();
    const int done = steps.load();
    mark.close(); // the clean end: no more a step of the command
    if (mark.isOpen()) {
        std::fputs("the store's mark stays open after a clean end\n", stderr);
        return 1;
    }
    std::printf("done after %d steps\n", done);
    return 0;
}
