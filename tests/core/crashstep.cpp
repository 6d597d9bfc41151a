// Runs one command of the notebook on the store in the working folder and
// ends the process, with no clean-up at all, right before its write step
// number N (each whole-file write's steps, each rename, removal, folder
// creation and folder sync; reads are no steps). Prints "done" when the
// command finished before step N.
//
//   crashstep <command> <N>
//
// The commands and the store they expect are those of tst_crashsteps.cpp.

#include "crashsteps.h"
#include "notebook.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace qb;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: crashstep <command> <step>\n", stderr);
        return 2;
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    const int stopAt = std::atoi(argv[2]);

    Notebook notebook(QStringLiteral("Notes\\"));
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
    std::printf("done after %d steps\n", steps.load());
    return 0;
}
