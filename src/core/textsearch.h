// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search in the notes' text: the bodies of a group, folded once and held
// in memory, scanned as the user types.
//
// The folded text is a cache, never the truth: it is built from the note
// files on a worker thread, follows the notebook's own saves at once, and
// is checked against the folder (each file's size and times) whenever the
// store is seen to change. Nothing of it is written anywhere.

#include "noteindex.h"
#include "store.h"
#include "titlesearch.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

// How a search compares text. Case is always ignored as the title search
// ignores it: each UTF-16 unit upper-cased on its own.
struct SearchOptions {
    bool textToo = false;       // titles and text, or titles only
    bool ignoreAccents = false; // "ete" finds "été", "strasse" finds "Straße"
    friend bool operator==(const SearchOptions &, const SearchOptions &) = default;
};

// The UTF-8 bytes a text is searched in: every UTF-16 unit upper-cased on
// its own (as the title search does); with accents ignored, each character
// also decomposed (compatibility decomposition), its marks dropped, and a
// few letters that do not decompose spelled out (ß as SS, æ as AE, ø as O,
// ł as L, ...). A text holds another exactly when its folded bytes hold the
// other's folded bytes.
QByteArray foldForSearch(QStringView text, bool ignoreAccents);
void appendFolded(QByteArray &out, QStringView text, bool ignoreAccents);
// The same from well-formed UTF-8, without its text in UTF-16 on the way;
// with `lineBreaks`, CR LF and a lone CR fold as LF (as a note's text
// reads). Returns false, and leaves `out` as it was, for bytes that are not
// well-formed UTF-8: those are decoded as usual and then folded.
bool appendFoldedUtf8(QByteArray &out, QByteArrayView utf8, bool ignoreAccents, bool lineBreaks);
// A note file's bytes folded as its text (noteTextFromBytes) folds.
void appendFoldedNote(QByteArray &out, const QByteArray &fileBytes, bool ignoreAccents);

// What a note file was when its text was taken: enough to see a change made
// by another program without reading the file.
struct FileMark {
    qint64 size = -1; // -1: no file
    // The times as finely as the system tells them (nanoseconds on POSIX),
    // and the file itself (its inode): a file replaced by a rename differs.
    qint64 modified = 0;
    qint64 changed = 0;
    quint64 file = 0;
    friend bool operator==(const FileMark &, const FileMark &) = default;
};
FileMark fileMark(const QString &storePath);

// Many texts folded into one buffer, each followed by a byte that UTF-8
// never holds (0xFF), so that no match runs from one text into the next.
// A text replaced or removed leaves its bytes behind until the buffer is
// packed again.
class FoldedTexts {
public:
    // A text that holds a needle: its segment, and the first place of the
    // needle in it (bytes from the text's start).
    struct Hit {
        qint32 segment;
        qint32 offset;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    // Adds the folded bytes of entry `entry`; returns its segment.
    qint32 append(qint32 entry, QByteArrayView folded);
    // The same, folding straight into the buffer the UTF-8 bytes of a title
    // as a note index holds them.
    qint32 appendTitle(qint32 entry, QByteArrayView utf8, bool ignoreAccents);
    void drop(qint32 segment);
    // Makes room for `more` bytes of texts to come, without copying the
    // buffer: for appends on the window's thread.
    void roomAtEnd(qsizetype more);
    // The live segments whose text holds the needle, ascending, on several
    // threads for a large buffer.
    void scanAll(QByteArrayView needle, std::vector<Hit> &hits) const;
    // Those of the previous hits (live ones) whose text holds the needle.
    // The previous needle stands in this one `shift` bytes from its start,
    // so this one cannot start before the previous one's first place less
    // `shift`: each text is searched from there.
    void scanHits(QByteArrayView needle, qsizetype shift, const std::vector<Hit> &previous,
                  std::vector<Hit> &hits) const;
    // Room for the hits of a search that every text holds, in `hits` and
    // in each thread's own hits, taken now: a keystroke then writes into
    // memory it has used before (each fresh 4 KiB costs a page fault,
    // which some machines make dear).
    void reserveHits(std::vector<Hit> &hits) const;
    qint32 entryOf(qint32 segment) const { return m_segments[size_t(segment)].entry; }
    qint64 liveBytes() const { return qint64(m_bytes.size()) - m_deadBytes; }
    qint64 deadBytes() const { return m_deadBytes; }
    qint64 memoryBytes() const;
    void clear();
    void reserve(qint64 bytes) { m_bytes.reserve(qsizetype(bytes)); }
    // Gives back the room the buffer grew into and holds nothing in, but
    // for a little room, untouched (it takes no memory until used), for
    // the texts of the next saves.
    void squeeze();
    qsizetype segmentCount() const { return qsizetype(m_segments.size()); }
    QByteArrayView segmentText(qint32 segment) const;

private:
    struct Segment {
        qint64 start;
        qint32 entry; // -1: dropped
    };
    void scanRange(QByteArrayView needle, qint64 from, qint64 to, std::vector<Hit> &hits) const;
    void scanSome(QByteArrayView needle, qsizetype shift, const Hit *from, const Hit *to,
                  std::vector<Hit> &hits) const;
    qint32 segmentAt(qint64 offset) const;
    int scanThreads() const; // for a scan of every text

    QByteArray m_bytes;
    std::vector<Segment> m_segments;
    qint64 m_deadBytes = 0;
    // The hits of each thread but the first, kept from search to search
    // (one search runs at a time).
    mutable std::vector<std::vector<Hit>> m_parts;
};

// The folded bodies of one group's notes, by id.
class BodyIndex {
public:
    BodyIndex() = default;
    BodyIndex(QString group, bool ignoreAccents) : m_group(std::move(group)), m_ignoreAccents(ignoreAccents) {}

    const QString &group() const { return m_group; }
    bool ignoresAccents() const { return m_ignoreAccents; }
    qsizetype noteCount() const { return qsizetype(m_entries.size()) - m_freeEntries; }
    qint64 textBytes() const { return m_texts.liveBytes(); }
    qint64 memoryBytes() const;
    // Room for the hits of a search that every note's text answers, taken
    // now rather than at a keystroke.
    void reserveHits();

    // Keeps a note's text (folded here), replacing what was kept. A note
    // whose file could not be read is kept without text, with its mark, so
    // that it is read again once the file changes.
    void put(const QString &id, QStringView body, const FileMark &mark);
    void putFolded(const QString &id, QByteArrayView folded, const FileMark &mark, bool readable = true);
    void remove(const QString &id);
    bool contains(const QString &id) const;
    // The mark kept for a note; a default one (no file) for a note not kept.
    FileMark markOf(const QString &id) const;

    // Puts into `hits` the positions in `notes` (ascending) of the notes
    // whose body holds the text. Notes the index does not hold are not hits;
    // notes it holds that `notes` no longer lists are forgotten. Keystroke
    // after keystroke, a text that holds a recent one looks only at that
    // one's hits, each from where it was found.
    void search(const NoteIndex &notes, QStringView text, std::vector<quint32> &hits);
    // Forgets the recent searches: the next one looks at every text.
    void forgetSearches();

    // What a check against the folder found: the notes to put again (their
    // folded text and mark) and those to forget.
    struct Change {
        QString id;
        FileMark mark;
        QByteArray folded;
        bool readable = true;
    };
    struct Changes {
        QString group;
        bool ignoreAccents = false;
        std::vector<Change> put;
        QStringList removed;
        bool isEmpty() const { return put.empty() && removed.isEmpty(); }
    };
    // Reads the notes of `notes` whose file's mark differs from `known`
    // (every note when `known` is empty), with the store's readers; a note
    // that cannot be read is put without text. Runs on any thread: takes
    // copies only. Calls progress(done, total) now and then; stops early
    // when `stop` is set.
    using Marks = std::vector<std::pair<QString, FileMark>>;
    static Changes check(const Store &store, const QString &group, const NoteIndex &notes, const Marks &known,
                         bool ignoreAccents,
                         const std::function<void(qsizetype, qsizetype)> &progress = {},
                         const std::atomic<bool> *stop = nullptr);
    // The same, building a whole index from nothing.
    static BodyIndex build(const Store &store, const QString &group, const NoteIndex &notes, bool ignoreAccents,
                           const std::function<void(qsizetype, qsizetype)> &progress = {},
                           const std::atomic<bool> *stop = nullptr);
    // The marks kept, for check(): a copy that is quick to take (the ids
    // are shared), so that the window's thread hands it over at once.
    Marks marks() const;
    void apply(const Changes &changes);

private:
    struct Entry {
        QString id;
        const std::string *key = nullptr; // the id as UTF-8: the key in m_byId
        // The id's first eight bytes and its length, at hand: the places of
        // the notes are checked against the list without a look at `key`
        // for ids of up to eight bytes (all but odd ones).
        quint64 idStart = 0;
        qsizetype idLength = 0;
        FileMark mark;
        qint32 segment = -1; // -1: no text (unreadable) or a free entry
        bool used = false;
    };
    struct IdHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static quint64 firstBytes(std::string_view id);
    static quint64 firstBytes(QByteArrayView id) { return firstBytes(std::string_view(id.data(), size_t(id.size()))); }
    void mapPositions(const NoteIndex &notes);
    void forget();
    void packIfWasteful();

    QString m_group;
    bool m_ignoreAccents = false;
    FoldedTexts m_texts;
    std::vector<Entry> m_entries;
    std::vector<qint32> m_free;
    qsizetype m_freeEntries = 0;
    std::unordered_map<std::string, qint32, IdHash, std::equal_to<>> m_byId; // id as UTF-8
    // Each entry's position in the notes last searched, -1 when not listed.
    std::vector<qint32> m_positionOfEntry;
    quint64 m_mappedVersion = 0;
    bool m_mapped = false;
    quint64 m_changes = 0; // counts every put and remove
    quint64 m_mappedChanges = 0;
    // The last few searches, for the next keystroke: typing on narrows one
    // of them, a deleted character goes back to one.
    struct Recent {
        QByteArray needle;
        std::vector<FoldedTexts::Hit> hits;
    };
    std::vector<Recent> m_recent; // the latest last
    quint64 m_recentChanges = ~quint64(0);
    // The memory of searches forgotten, for the next ones' hits: two
    // searches that find every note (the one narrowed and the new one)
    // need no fresh memory.
    std::vector<std::vector<FoldedTexts::Hit>> m_spare; // the largest last
    void recycle(std::vector<FoldedTexts::Hit> &&hits);
};

// Every hit of a search with these options: positions in `notes`
// (ascending) of the notes whose title, or with text too whose body, holds
// the text. `bodies` may be null (not built yet): titles alone then.
class NoteSearch {
public:
    void run(const NoteIndex &notes, QStringView text, const SearchOptions &options, BodyIndex *bodies,
             std::vector<quint32> &hits);
    void forget();
    // Folds the titles now when the options ignore accents (new notes, new
    // options), so that the next keystroke need not.
    void prepare(const NoteIndex &notes, const SearchOptions &options)
    {
        if (options.ignoreAccents)
            foldTitles(notes);
    }
    // Takes now the memory of a search that every note answers, written
    // once: a keystroke that writes into fresh memory pays a page fault per
    // 4 KiB, which some machines make dear. For when the bodies come, not
    // at start.
    void reserveHits(const NoteIndex &notes, const SearchOptions &options);

private:
    // Titles folded with accents ignored, by the notes' version.
    void foldTitles(const NoteIndex &notes);
    TitleSearch m_titleSearch;
    FoldedTexts m_titles;
    quint64 m_titlesVersion = 0;
    bool m_titlesFolded = false;
    std::vector<quint32> m_titleHits, m_bodyHits;
    std::vector<quint32> m_union; // room for the hits, handed to the caller at its first search
    std::vector<FoldedTexts::Hit> m_found;
};

} // namespace qb
