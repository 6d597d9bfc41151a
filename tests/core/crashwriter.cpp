// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the store in the working folder through the store and the notebook,
// round after round, until it is killed: each round every note and index in
// a new version (crashversions.h), then note 4 of "Default" added again and
// deleted. Says "writing" once it starts.

#include "crashversions.h"
#include "notebook.h"
#include "store.h"

#include <QCoreApplication>

#include <cstdio>

using namespace qb;
using namespace qb::test::crash;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString root = QStringLiteral("Notes\\");
    const Store store(root);
    Notebook notebook(root);
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    try {
        for (int round = 0;; ++round) {
            const int v = round % Versions;
            for (const QString &group : Groups)
                for (const QString &id : Notes)
                    store.writeNote(group, id, body(group, id, v));
            const QString &main = Groups.front();
            store.writeNote(main, Doomed, body(main, Doomed, v));
            for (const QString &group : Groups)
                store.writeNoteIndex(group, noteIndex(group, v, group == main));
            store.writeGroupIndex(groupIndex(v));

            notebook.setActiveGroup(0);
            notebook.loadGroups();
            notebook.loadNotes();
            const CommandResult deleted = notebook.deleteNotes({notebook.notes().positionOfId(Doomed)});
            if (!deleted.succeeded()) {
                std::fprintf(stderr, "delete failed: %s\n", qPrintable(deleted.error));
                return 1;
            }
        }
    } catch (const FsError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
