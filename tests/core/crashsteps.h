// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The store and the commands of the step-by-step crash test: the test
// (tst_crashsteps.cpp) writes the store, the driver (crashstep.cpp) runs one
// command on it and ends itself right before one of its write steps.
//
// The store: the groups "Default" (notes 1 to 4) and "Other" (notes 1 and
// 2); each note's title is "<group> <id>" and its text "text of <title>",
// so that a note can be told by its text wherever a move takes it.

#include "notebook.h"
#include "store.h"

#include <QString>
#include <QStringList>

namespace qb::test::crashsteps {

// The driver's exit code when it ends itself at the chosen step.
inline constexpr int Killed = 77;

inline const QStringList Commands{QStringLiteral("add"),      QStringLiteral("save"),
                                  QStringLiteral("delete"),   QStringLiteral("move"),
                                  QStringLiteral("addgroup"), QStringLiteral("removegroup")};

inline QString textOf(const QString &title)
{
    return QStringLiteral("text of ") + title;
}

inline const QString NewTitle = QStringLiteral("A new note");
inline const QString SavedTitle = QStringLiteral("Default 2, saved");

inline void writeStore(const Store &store)
{
    store.createIfMissing();
    store.writeGroupIndex({QStringLiteral("Default"), QStringLiteral("Other")});
    for (const auto &[group, count] : {std::pair{QStringLiteral("Default"), 4}, std::pair{QStringLiteral("Other"), 2}}) {
        createFolders(store.groupFolder(group));
        NoteIndex index;
        for (int id = 1; id <= count; ++id) {
            const QString title = QStringLiteral("%1 %2").arg(group).arg(id);
            store.writeNote(group, QString::number(id), textOf(title));
            index.append(QString::number(id), title);
        }
        store.writeNoteIndex(group, index);
    }
}

// Runs the command on the store (group "Default" active); the error, if it failed.
inline QString run(Notebook &notebook, const QString &command)
{
    auto rowsOf = [&](const QStringList &ids) {
        std::vector<qsizetype> rows;
        for (const QString &id : ids)
            rows.push_back(notebook.notes().positionOfId(id));
        return rows;
    };
    if (command == u"add") {
        NoteDraft draft;
        draft.title = NewTitle;
        draft.body = textOf(NewTitle);
        return notebook.saveNote(draft).error;
    }
    if (command == u"save") {
        NoteDraft draft;
        draft.id = QStringLiteral("2");
        draft.position = notebook.notes().positionOfId(draft.id);
        notebook.readNoteBody(draft.position, &draft.file);
        draft.title = SavedTitle;
        draft.body = textOf(SavedTitle);
        return notebook.saveNote(draft).error;
    }
    if (command == u"delete")
        return notebook.deleteNotes(rowsOf({QStringLiteral("2"), QStringLiteral("3")})).error;
    if (command == u"move")
        return notebook.moveNotes(rowsOf({QStringLiteral("2"), QStringLiteral("3")}), 1).error;
    if (command == u"addgroup")
        return notebook.addGroup(QStringLiteral("Third")).error;
    if (command == u"removegroup")
        return notebook.removeGroup(1).error;
    return QStringLiteral("no such command: ") + command;
}

} // namespace qb::test::crashsteps
