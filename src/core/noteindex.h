// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A group's note index in memory: its entries (id and title) in file order,
// oldest first.

#include "largepages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace qb {

// The text of UTF-8 bytes, every character as it stands: a U+FEFF at the
// start is text too.
QString textOfUtf8(QByteArrayView bytes);
// The UTF-8 bytes of a text; half a surrogate pair becomes U+FFFD.
QByteArray utf8OfText(QStringView text);

// Kept as the index file's own bytes plus eight bytes per entry, so that a
// group of a million notes costs little more than its index file, reading
// it allocates nothing per line, and a title is decoded only when it is
// shown. A line that is not well-formed UTF-8 (a title another program
// wrote in Latin-1) keeps its bytes: it reads as a decoder reads it, each
// broken sequence a U+FFFD, and is written back byte for byte unless a
// command changes that entry. Entries added or retitled are UTF-8; a
// UTF-16 file is read as text and written as UTF-8.
class NoteIndex {
public:
    qsizetype size() const { return qsizetype(m_spans.size()); }
    // Tells lists apart without comparing them: every change gives the list
    // a number no other list had; a copy keeps it until either changes.
    quint64 version() const { return m_version; }
    bool isEmpty() const { return m_spans.empty(); }

    QString id(qsizetype i) const { return textOfUtf8(idUtf8(i)); }
    QString title(qsizetype i) const { return textOfUtf8(titleUtf8(i)); }
    QByteArrayView idUtf8(qsizetype i) const
    {
        const Place p = place(i);
        // The id ends at the separator just before the title; an entry whose
        // title starts where its id does has no separator and an empty id.
        const quint32 end = p.titleStart == p.idStart ? p.idStart : p.titleStart - 1;
        return QByteArrayView(m_bytes.constData() + p.idStart, end - p.idStart);
    }
    QByteArrayView titleUtf8(qsizetype i) const
    {
        const Place p = place(i);
        return QByteArrayView(m_bytes.constData() + p.titleStart, p.titleEnd - p.titleStart);
    }
    // All the bytes the titles lie in: a title's bytes may be read beyond its
    // end up to here.
    const char *bytesEnd() const { return m_bytes.constData() + m_bytes.size(); }
    // Whether every id and title is well-formed UTF-8; false when some
    // entry may hold bytes that are not.
    bool isWellFormed() const { return m_wellFormed; }

    // The first entry with this id, or -1.
    qsizetype positionOfId(QStringView id) const;
    // An entry with this id, looked for first around a position where it
    // stood (a few entries came or went since), then in the whole list.
    qsizetype positionOfId(QStringView id, qsizetype near) const;

    void append(QStringView id, QStringView title);
    // Appends an entry with this id and the title of entry i of another
    // list, its bytes as they stand there.
    void appendWithTitleOf(QStringView id, const NoteIndex &other, qsizetype i);
    // A title that reads as the entry's title already does leaves its bytes
    // as they are.
    void setTitle(qsizetype i, QStringView title);
    // Removes the entries at the given positions (ascending, no duplicates)
    // in one pass.
    void removePositions(const std::vector<qsizetype> &ascending);

    // Builds the list from a note index file's bytes; each line split at
    // its first ':'. Each entry reads as decodeIndexBytes() decodes its
    // line; the bytes of a UTF-8 file, well-formed or not, are kept as they
    // stand, past its byte-order marks. `memory`, when given, is where the
    // bytes lie, `capacity` bytes long (none: the bytes' size): the list
    // keeps it, and appends there while the room lasts.
    static NoteIndex fromIndexBytes(QByteArray bytes, std::shared_ptr<char> memory = {}, qsizetype capacity = 0);
    // The same from text already decoded.
    static NoteIndex fromIndexText(QStringView text);
    // The bytes of the note index: "id:title" CR LF per entry, UTF-8.
    // Raises FsError, writing nothing, when an id or a title holds a line
    // break: it would turn one entry into two.
    QByteArray toIndexBytes() const;
    // The same bytes in pieces that refer to this list's memory, valid while
    // the list is unchanged: a large index is written from them, with no
    // copy of its own (fresh memory for the 45 MB of a million notes costs
    // more than writing them). Raises FsError as toIndexBytes(). The entries
    // at `leaveOut` (ascending, no duplicates) are left out: the bytes of
    // the list they would be removed from, without a copy to remove them.
    std::vector<QByteArrayView> toIndexPieces(const std::vector<qsizetype> &leaveOut = {}) const;

    friend bool operator==(const NoteIndex &a, const NoteIndex &b);

private:
    // Whether the written bytes would start as a UTF-16 file's mark does,
    // when the entry at `first` is the first written.
    bool startsLikeUtf16Mark(qsizetype first) const;
    // Raises FsError when an entry to be written holds a line break.
    void refuseLineBreaks(const std::vector<qsizetype> &leaveOut) const;
    // The positions written when those at `leaveOut` are left out, in order.
    class Written {
    public:
        explicit Written(const std::vector<qsizetype> &leaveOut) : m_leaveOut(&leaveOut) {}
        // The first written position from i on; asked in ascending order.
        qsizetype from(qsizetype i)
        {
            const std::vector<qsizetype> &out = *m_leaveOut;
            while (m_next < out.size() && out[m_next] < i)
                ++m_next;
            while (m_next < out.size() && out[m_next] == i) {
                ++m_next;
                ++i;
            }
            return i;
        }

    private:
        const std::vector<qsizetype> *m_leaveOut;
        size_t m_next = 0;
    };
    // Where an entry stands: "id:title" in m_bytes from idStart, the title
    // from titleStart to titleEnd.
    struct Place {
        quint32 idStart, titleStart, titleEnd;
    };
    // An entry as the list keeps it, in eight bytes: the title starts
    // titleOffset bytes after `start` (0: the entry has no separator and no
    // id) and is titleLength bytes long. An entry whose id or title is too
    // long for that, which only an odd file or a hostile one holds, has
    // titleOffset LongEntry and its place in m_longPlaces at `start`.
    struct Span {
        quint32 start;
        quint16 titleOffset, titleLength;
    };
    static_assert(sizeof(Span) == 8);
    static constexpr quint16 LongEntry = 0xFFFF;

    Place place(qsizetype i) const
    {
        const Span &s = m_spans[size_t(i)];
        if (s.titleOffset != LongEntry) [[likely]] {
            const quint32 titleStart = s.start + s.titleOffset;
            return {s.start, titleStart, titleStart + s.titleLength};
        }
        return m_longPlaces[s.start];
    }
    // Whether an entry at this place is too long for a Span of its own.
    static bool isLong(const Place &p);
    // The entry kept for a place; a long one takes a new place in m_longPlaces.
    Span spanOf(const Place &p);
    // Tells entry i where it stands now.
    void setPlace(qsizetype i, const Place &p);
    // Drops the places of m_longPlaces that no entry uses any more.
    void dropUnusedLongPlaces();
    // The size of the index file's bytes; raises FsError as toIndexBytes().
    qsizetype indexBytesSize() const;
    // Makes the bytes `size` long, the first ones kept, and this list's own
    // to write; returns where they lie.
    char *resizeBytes(qsizetype size);
    // Appends "id:title" to the bytes and tells where it stands.
    Place appendEntry(QByteArrayView id, QByteArrayView title);
    // Splits the bytes from `from` on, as they stand.
    static NoteIndex fromUtf8(QByteArray bytes, qsizetype from);
    static quint64 nextVersion();
    // The bytes of a large list lie in m_memory: a file's own read (see
    // readWholeFile()) or memory resizeBytes() took. Copies of the list
    // share it; a change by one of them makes its bytes its own.
    QByteArray m_bytes;
    std::shared_ptr<char> m_memory;
    // How many bytes m_memory holds, when the bytes lie there.
    qsizetype m_capacity = 0;
    std::vector<Span, LargePageAllocator<Span>> m_spans;
    // The places of the long entries, and only of those.
    std::vector<Place> m_longPlaces;
    // Whether an id or a title given since reading may hold a line break;
    // lines read from a file never do.
    bool m_mayHoldLineBreak = false;
    // Whether every byte is known to be well-formed UTF-8.
    bool m_wellFormed = true;
    quint64 m_version = nextVersion();
};

} // namespace qb
