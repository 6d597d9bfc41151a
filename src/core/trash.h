// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's trash for the files of deleted notes, so that a person can
// get a note back from the file manager after the program has ended.
//
// A note file set aside by a delete ("<id>.deleted") goes to the trash under
// a name a person can read and open: "<id> <title>.txt". Not under its
// set-aside name: put back from the trash, that name would be removed again
// by the clean-up at the next start, as a delete cut short.

#include <QString>
#include <QStringView>

namespace qb {

// The name a deleted note's file has in the trash: its id, its title with
// what no file name may hold replaced by '_', cut to a length every file
// system takes, and ".txt".
QString trashFileName(QStringView id, QStringView title);

// Moves a set-aside note file to the trash; true when it is there (the path
// it has there goes to *inTrash). False, with the file still at its
// set-aside name, where the volume has no trash or the move fails: the
// caller then removes it as without a trash. A removal the file-access
// seam makes fail keeps the file from the trash too.
bool moveDeletedNoteToTrash(const QString &setAsidePath, QStringView id, QStringView title,
                            QString *inTrash = nullptr);

} // namespace qb
