// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drafts: the text of a note being edited and not yet saved, kept in a file
// of its own outside the store (see draftsFolder() in locations.h), so that
// a crash, a kill or a logout loses at most the last moments of typing. The
// store's files and what other programs see of them never change for it.
//
// One file per open editor, written whole through a temporary file; a save
// or a discard removes it. What is left at the next start is offered back.
//
// A draft file is text a person can read: a header of "key=value" lines,
// an empty line, then the body as typed (UTF-8, '\n' between lines):
//
//     Quillbox draft 1
//     group=Default
//     note=12                  (empty for a new note)
//     base=1234 <SHA-256>      (empty: based on no stored note, or on one
//                               that was no longer as the editor read it)
//     typed=2024-05-01T12:34:56.789Z
//     title=Groceries
//     size=42                  (the body's bytes: a file cut short is no draft)
//
//     <body>

#include "fileaccess.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

class Store;

// The note file a draft's text was based on, as it was when the editor read
// or last wrote it: its size and a SHA-256 of its bytes. A hash of its own
// rather than a FileStamp's: a draft outlives the process, and the next
// start may run on another machine (a portable copy on a stick).
struct DraftBase {
    qint64 size = -1; // -1: none
    QByteArray sha256; // hex
    bool isKnown() const { return size >= 0; }
    friend bool operator==(const DraftBase &, const DraftBase &) = default;
};

struct Draft {
    QString fileName; // the draft's file in its folder
    QString group;
    QString noteId; // empty: a new note
    DraftBase base;
    QDateTime typed; // when the text was last changed
    QString title;
    QString body;
};

// The bytes of a draft file. Raises FsError for a group or a note id that
// holds a line break (a title is put on one line, as the editor keeps it).
QByteArray draftBytes(const Draft &draft);
// The same with the body given as its UTF-8 bytes ('\n' between lines);
// draft.body is not read.
QByteArray draftBytes(const Draft &draft, QByteArrayView body);
// The draft these bytes hold; nothing for bytes that are not a whole draft.
std::optional<Draft> draftFromBytes(const QByteArray &bytes);

// The base of an editor's text: the note file now, when it still is what
// `known` says (both told from one read); an unknown base when another
// program changed or removed it since, or it cannot be read.
DraftBase draftBaseOf(const Store &store, const QString &group, const QString &id, const FileStamp &known);

// Whether a draft's note is still as the draft's text found it. When it is,
// the stamp of its file now, for the editor that takes the text up again:
// a change by another program from now on is noticed as usual.
std::optional<FileStamp> unchangedSinceDraft(const Store &store, const Draft &draft);

// The folder of drafts, a native path. Nothing else of the program's lives
// in it: every file there is a draft or a write of one cut short.
class DraftFolder {
public:
    explicit DraftFolder(QString folder = {}) : m_folder(std::move(folder)) {}
    const QString &path() const { return m_folder; }
    bool isSet() const { return !m_folder.isEmpty(); }

    // A name no draft in the folder has: "draft-<time>-<random>.draft".
    QString newFileName() const;
    static bool isDraftFileName(const QString &name);

    // Writes the draft whole under its file name; the folder is made when
    // missing. Raises FsError; the draft as last written then stays.
    void write(const Draft &draft) const;
    // The same with the body as its UTF-8 bytes (see draftBytes()). Safe to
    // call from another thread, with a copy of this folder.
    void write(const Draft &draft, QByteArrayView body) const;
    // True when the draft is gone (or was never written).
    bool remove(const QString &fileName, QString *reason = nullptr) const;

    struct Found {
        QList<Draft> drafts; // oldest typed first
        QStringList unreadable; // the files that are no draft, each with the reason
    };
    Found readAll() const;

    // Removes what writes cut short (a crash, a kill) left: the temporary
    // files of draft writes. Only for the one copy that holds the lock,
    // never beside another copy that may be writing. The failures.
    QStringList removeLeftovers() const;

private:
    QString filePath(const QString &fileName) const;

    QString m_folder;
};

} // namespace qb
