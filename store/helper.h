#pragma once

// The note store: a root folder (DefaultDir) with a group index, one folder
// per group with a note index, and one file per note. Paths are kept as text
// with backslash separators, exactly as they are stored in the settings file,
// and become native paths in nativePath() only.

#include "errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace qb {

// Turns a store path ("Notes\Work\Index.txt") into a path for the file system.
// The one place where backslashes become the platform's separator.
QString nativePath(const QString &storePath);

// The group names in the order of the group index.
using GArray = QStringList;

// A note entry as the store gives it: item 0 the id, item 1 the title.
struct NoteEntry {
    QString id;
    QString title;
};

NoteEntry SplitAtSeparator(QStringView line, QStringView separator);

// The entries of one note index, in file order (oldest first). Kept as one
// text buffer plus four offsets per entry, so that a group of a million notes
// costs little more than its index file and reading it allocates nothing per
// line.
class NArray {
public:
    qsizetype size() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }

    QStringView id(qsizetype i) const
    {
        const Span &s = m_spans[size_t(i)];
        // The id ends at the separator just before the title; an entry whose
        // title starts where its id does has no separator and an empty id.
        const quint32 end = s.titleStart == s.idStart ? s.idStart : s.titleStart - 1;
        return QStringView(m_text).sliced(s.idStart, end - s.idStart);
    }
    QStringView title(qsizetype i) const
    {
        const Span &s = m_spans[size_t(i)];
        return QStringView(m_text).sliced(s.titleStart, s.titleEnd - s.titleStart);
    }
    NoteEntry entry(qsizetype i) const { return {id(i).toString(), title(i).toString()}; }

    void append(QStringView id, QStringView title);
    void setTitle(qsizetype i, QStringView title);
    // Removes the entries at the given positions (ascending, no duplicates)
    // in one pass.
    void removePositions(const std::vector<qsizetype> &ascending);

    // Builds the list from the decoded text of a note index: each line split
    // at its first ':'.
    static NArray fromIndexText(QString text);
    // The bytes of the note index: "id:title" CR LF per entry, UTF-8.
    QByteArray toIndexBytes() const;

private:
    // One entry: "id:title" in m_text from idStart, the title from
    // titleStart to titleEnd.
    struct Span {
        quint32 idStart, titleStart, titleEnd;
    };
    QString m_text;
    std::vector<Span> m_spans;
};

// --- file formats ----------------------------------------------------------

// Decodes an index file's bytes: UTF-8 unless a UTF-8, UTF-16LE or UTF-16BE
// byte-order mark says otherwise; the mark is dropped.
QString decodeIndexBytes(const QByteArray &bytes);
// Splits decoded text into lines at CR LF, LF or CR. A final line end adds
// no empty line; empty text has no lines.
QStringList splitLines(QStringView text);
QByteArray groupIndexBytes(const GArray &groups);

// Note files: UTF-8 byte-order mark, then the body with CR LF between lines.
QByteArray noteFileBytes(QStringView body);
// CR LF and a lone CR each become one '\n'.
QString withLfLineBreaks(QString text);
// Reads a note file's bytes as UTF-8, dropping a leading byte-order mark;
// CR LF, LF and CR each become one '\n'.
QString noteTextFromBytes(const QByteArray &bytes);

// --- file access (raise FsError) ---------------------------------------------

QByteArray readWholeFile(const QString &storePath);
// Writes through a temporary file in the same folder that is flushed and
// renamed over the old file: a failure leaves the old file whole.
void writeWholeFile(const QString &storePath, const QByteArray &bytes);
bool fileExists(const QString &storePath);
bool folderExists(const QString &storePath);
bool createFolders(const QString &storePath);

// --- ids ---------------------------------------------------------------------

// A note id is a positive decimal integer without sign or leading zeros.
bool isValidNoteId(QStringView id);
// One more than the last entry's id, or "1" for an empty list. Raises FsError
// when the last id is not a decimal number.
QString NextNoteId(const NArray &notes);
// The id rule's id, or the next number after it that no entry of the list
// uses: in an index edited by hand the largest id may not stand last, and a
// new note must never take the file of a listed one.
QString NextFreeNoteId(const NArray &notes);

// --- group names ---------------------------------------------------------------

// Why a name cannot name a group folder, or an empty text when it can: a
// name must stay one folder inside the store on every desktop file system.
QString groupNameProblem(const QString &name);

// --- store routines -----------------------------------------------------------

class Store {
public:
    explicit Store(QString defaultDir) : m_dir(std::move(defaultDir)) {}
    const QString &DefaultDir() const { return m_dir; }

    QString groupIndexPath() const { return m_dir + QStringLiteral("Index.txt"); }
    QString groupFolder(const QString &group) const { return m_dir + group; }
    QString noteIndexPath(const QString &group) const
    {
        return m_dir + group + QStringLiteral("\\Index.txt");
    }
    // The note file of one id; raises FsError for an id that is not a note id,
    // so that text from an index never reaches a path unchecked.
    QString notePath(const QString &group, QStringView id) const;

    NArray ReadNoteIndex(const QString &group) const;
    GArray ReadGroupIndex() const;
    void WriteGroupIndex(const GArray &groups) const;
    void WriteNoteIndex(const QString &group, const NArray &notes) const;

    QString ReadNoteFile(const QString &path) const;
    void WriteNoteFile(const QString &path, QStringView body) const;

    // Creates the store with the group "Default" when the group index is
    // missing. Returns true when it did.
    bool CheckDefault() const;
    void EnsureGroupFolders(const GArray &groups) const;

    // True when the store path lies inside the store root (the group folder
    // of a name read from a hand-edited index may not).
    bool isInsideStore(const QString &storePath) const;

private:
    QString m_dir;
};

// Copies the file, then deletes the source. True only when both worked.
bool MoveNoteFile(const QString &source, const QString &target, bool failIfExists);

} // namespace qb
