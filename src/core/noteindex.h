#pragma once

// A group's note index in memory: its entries (id and title) in file order,
// oldest first.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace qb {

// Kept as one text buffer plus three offsets per entry, so that a group of a
// million notes costs little more than its index file and reading it
// allocates nothing per line.
class NoteIndex {
public:
    qsizetype size() const { return qsizetype(m_spans.size()); }
    // Tells lists apart without comparing them: every change gives the list
    // a number no other list had; a copy keeps it until either changes.
    quint64 version() const { return m_version; }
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
    // The first entry with this id, or -1.
    qsizetype positionOfId(QStringView id) const;

    void append(QStringView id, QStringView title);
    void setTitle(qsizetype i, QStringView title);
    // Removes the entries at the given positions (ascending, no duplicates)
    // in one pass.
    void removePositions(const std::vector<qsizetype> &ascending);

    // Builds the list from the decoded text of a note index: each line split
    // at its first ':'.
    static NoteIndex fromIndexText(QString text);
    // The bytes of the note index: "id:title" CR LF per entry, UTF-8.
    // Raises FsError, writing nothing, when an id or a title holds a line
    // break: it would turn one entry into two.
    QByteArray toIndexBytes() const;

    friend bool operator==(const NoteIndex &a, const NoteIndex &b);

private:
    // One entry: "id:title" in m_text from idStart, the title from
    // titleStart to titleEnd.
    struct Span {
        quint32 idStart, titleStart, titleEnd;
    };
    // Appends "id:title" to the text and tells where it stands.
    Span appendText(QStringView id, QStringView title);
    static quint64 nextVersion();
    QString m_text;
    std::vector<Span> m_spans;
    quint64 m_version = nextVersion();
};

// Asks the system to back this memory with large pages where it can (Linux
// with transparent huge pages): a list of a million entries fills a hundred
// megabytes that would otherwise be faulted in 4 KiB at a time. Call it on
// fresh memory before writing to it.
void adviseLargePages(void *data, size_t size);

} // namespace qb
