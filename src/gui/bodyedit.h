// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note editor's body. The text control lays out each line, a block of
// its document, whole and at once: a line of 10 MB takes it minutes, and
// one of a few hundred kilobytes already holds the window up. A line longer
// than twice the part length is therefore shown in parts of about that
// length, each a block of its own, broken after a space where one is near;
// the breaks between parts are the body's, never text. The text as stored
// leaves them out, copy and drag leave them out, and positions of the text
// and of the body map to each other.
//
// A part break is known by two cursors, one on each side of its block
// separator, which the document moves with every change: it holds while
// the separator alone stands between them. Whatever the user deletes or
// replaces across it joins the parts, and a line break typed or pasted
// there is text. Undo is off while the body holds part breaks, since an
// undo could bring a deleted one back as a line break of the text.
//
// The text control's time and memory go by blocks too: some 3 µs and
// 450 bytes each, so a note of 170,000 short lines takes half a second and
// 70 MB in a block per line. Where grouping is on, short lines therefore
// share blocks: a run of up to GroupLines lines, GroupLength characters in
// all, joined by line separators (U+2028), which are text, read as line
// breaks like the one Shift+Enter types. Only lines that are shown alike
// share a block (aligned to the same side, their characters ordered in the
// same direction), so that each still looks as it would in a block of its
// own; an edit that makes two lines of a block unlike puts them apart.

#include <QPlainTextEdit>
#include <QDeadlineTimer>
#include <QTextCursor>

#include <functional>
#include <vector>

namespace qb {

class BodyEdit : public QPlainTextEdit {
public:
    explicit BodyEdit(QWidget *parent = nullptr);

    // The most characters of a long line in one block: with word wrap off
    // the text control lays out and paints each visible block's line whole.
    static constexpr qsizetype PartLength = 8192;
    static constexpr qsizetype UnwrappedPartLength = 2048;
    qsizetype partLength() const { return lineWrapMode() == NoWrap ? UnwrappedPartLength : PartLength; }

    // setPlainText(), long lines in parts. Line breaks are '\n'.
    void setStoredText(const QString &text);
    // Inserts text at the cursor, as QTextCursor::insertText() does, long
    // lines in parts: what the cursor's block holds before it counts
    // towards the first line's part. The cursor ends after the text.
    void insertStoredText(QTextCursor &cursor, QStringView text);
    // The whole text, one '\n' per line break, without the part breaks.
    QString storedText() const;
    // The same of the selection.
    QString selectedStoredText() const;
    // The stored text in UTF-8, a few blocks at a time: appends to `out` the
    // text of the blocks from the one at `position` (a block's start) until
    // the text's end or the deadline, and returns the position to go on
    // from, or -1 at the end. So a long note is read without holding the
    // window up; a change before the position asks for a new start.
    qsizetype appendStoredUtf8(QByteArray &out, qsizetype position, const QDeadlineTimer &until) const;
    bool hasPartBreaks() const;
    // While a long text goes in at the end, part by part, its part breaks
    // are kept as positions, which text added after them does not move:
    // the document moves every cursor it has at each block put in.
    // endAppending() gives them their cursors.
    void beginAppending();
    void endAppending();

    // Lines grouped in blocks: for the text put in from now on. A text of
    // GroupFromLines lines or more is grouped anyway.
    static constexpr int GroupLines = 64;
    static constexpr qsizetype GroupLength = 4096;
    static constexpr qsizetype GroupFromLines = 4096;
    void setLineGrouping(bool on) { m_grouping = on; }
    bool lineGrouping() const { return m_grouping; }

    // Runs a change of the text made for the user (not an undo or a redo):
    // lines that it leaves unlike in one block are put apart.
    void change(const std::function<void()> &edit);
    // Undo and redo by the user's steps: a step that put lines apart goes
    // with the change that made it needed.
    void undoStep();
    void redoStep();

    // The position in storedText() of a position of the body, and back; a
    // position of the text at a part break maps to after it or before it.
    qsizetype textPosition(qsizetype bodyPosition) const;
    qsizetype bodyPosition(qsizetype textPosition, bool afterBreak) const;

protected:
    // Copy and drag take the text without part breaks; a paste or a drop
    // of a long line puts it in parts.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    // A part break is no character: Backspace just after one takes the
    // character before it.
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct PartBreak {
        QTextCursor before; // at the separator
        QTextCursor after;  // just after it, at the start of the next part
    };
    // The positions of the separators of the part breaks that hold,
    // ascending; those that no longer hold are forgotten.
    std::vector<qsizetype> partBreaks() const;

    // Puts apart the unlike lines of the blocks from `from` to `to`.
    void separateUnlikeLines(qsizetype from, qsizetype to);
    // The positions of the line separators there between unlike lines.
    std::vector<int> unlikeLines(qsizetype from, qsizetype to) const;
    // Runs an undo or a redo, and tells whether it left unlike lines in a
    // block: the state right after a change that a step of ours followed.
    bool leavesUnlikeLines(const std::function<void()> &step);

    mutable std::vector<PartBreak> m_breaks;
    bool m_appending = false;
    std::vector<qsizetype> m_appendedBreaks; // after those of m_breaks
    bool m_grouping = false;
    // What the change running now touched: the least and the most position.
    qsizetype m_changedFrom = -1;
    qsizetype m_changedTo = -1;
    bool m_inChange = false;

};

} // namespace qb
