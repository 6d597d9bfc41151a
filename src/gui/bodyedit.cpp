// SPDX-License-Identifier: GPL-3.0-or-later
#include "bodyedit.h"

#include "textdirection.h"

#include "storeformats.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace qb {

namespace {

bool holdsLongLine(QStringView text, qsizetype longLine)
{
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype lineEnd = text.indexOf(u'\n', from);
        if ((lineEnd < 0 ? text.size() : lineEnd) - from > longLine)
            return true;
        if (lineEnd < 0)
            break;
        from = lineEnd + 1;
    }
    return false;
}

// Where a part of at most `room` characters from `from` ends: after the
// last space in its last eighth when there is one, so that words stay
// whole; never between the halves of a surrogate pair.
qsizetype partEnd(QStringView text, qsizetype from, qsizetype room)
{
    const qsizetype end = from + room;
    for (qsizetype p = end; p > end - room / 8 && p > from + 1; --p)
        if (text[p - 1] == u' ')
            return p;
    if (text[end - 1].isHighSurrogate())
        return end - 1 > from ? end - 1 : end + 1;
    return end;
}

QString &withNewlines(QString &text)
{
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

// The text without the characters at these positions (ascending, each
// from `offset` on), its line breaks as '\n'.
QString without(QString text, const std::vector<qsizetype> &positions, qsizetype offset)
{
    if (!positions.empty()) {
        qsizetype out = 0;
        size_t next = 0;
        for (qsizetype in = 0; in < text.size(); ++in) {
            if (next < positions.size() && positions[next] - offset == in) {
                ++next;
                continue;
            }
            text[out++] = text[in];
        }
        text.truncate(out);
    }
    return withNewlines(text);
}

} // namespace

BodyEdit::BodyEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    alignParagraphsByOwnDirection(this);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (!m_inChange)
            return;
        m_changedFrom = m_changedFrom < 0 ? position : std::min(m_changedFrom, qsizetype(position));
        m_changedTo = std::max(m_changedTo, qsizetype(position + added));
    });
}

void BodyEdit::setStoredText(const QString &text)
{
    m_breaks.clear();
    m_appendedBreaks.clear();
    if (!m_grouping && !holdsLongLine(text, 2 * partLength()) && text.count(u'\n') < GroupFromLines) {
        setPlainText(text);
        return;
    }
    setPlainText(QString());
    QTextCursor cursor(document());
    insertStoredText(cursor, text);
    setTextCursor(QTextCursor(document()));
    document()->setModified(false);
}

void BodyEdit::insertStoredText(QTextCursor &cursor, QStringView text)
{
    // A line of more characters goes into parts.
    const qsizetype longLine = 2 * partLength();
    const qsizetype firstLine = text.indexOf(u'\n');
    // Where the cursor stands in its line: a block may hold several.
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    const qsizetype inLine = before.size() - 1 - before.lastIndexOf(QChar::LineSeparator);
    const qsizetype joined = inLine + (firstLine < 0 ? text.size() : firstLine);
    const bool grouping = m_grouping || text.count(u'\n') >= GroupFromLines;
    if (!grouping && joined <= longLine && !holdsLongLine(text, longLine)) {
        cursor.insertText(text.toString());
        return;
    }
    m_grouping = grouping;
    {
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        const qsizetype at = cursor.position();
        // The text as shown, its part breaks as line breaks, and where they stand.
        QString shown;
        const qsizetype length = partLength();
        shown.reserve(text.size() + text.size() / length + 1);
        std::vector<qsizetype> breaks;
        qsizetype used = inLine; // of the line's part the text starts in
        // The block being filled: its lines, its characters, their kind.
        int groupLines = GroupLines; // the cursor's block takes no more
        qsizetype groupLength = 0;
        int groupKind = -1;
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype found = text.indexOf(u'\n', from);
            const qsizetype lineEnd = found < 0 ? text.size() : found;
            while (used + (lineEnd - from) > longLine) {
                const qsizetype room = length - used;
                const qsizetype end = room > 0 ? partEnd(text, from, room) : from;
                shown += text.sliced(from, end - from);
                breaks.push_back(at + shown.size());
                shown += u'\n';
                from = end;
                used = 0;
                groupLines = GroupLines; // a part stands alone
            }
            shown += text.sliced(from, lineEnd - from);
            used += lineEnd - from;
            if (found < 0)
                break;
            // The next line joins this block where it is short and alike.
            from = lineEnd + 1;
            const qsizetype nextEnd = text.indexOf(u'\n', from);
            const QStringView next = text.sliced(from, (nextEnd < 0 ? text.size() : nextEnd) - from);
            const int kind = grouping && next.size() <= GroupLength / 4 ? lineKind(next) : -1;
            if (kind >= 0 && kind == groupKind && groupLines < GroupLines
                && groupLength + 1 + next.size() <= GroupLength) {
                shown += QChar::LineSeparator;
                ++groupLines;
                groupLength += 1 + next.size();
            } else {
                shown += u'\n';
                groupLines = 1;
                groupLength = next.size();
                groupKind = kind;
            }
            used = 0;
        }
        // In one edit: there a cursor placed does not lay out its block to
        // learn its x, which for every part at once would take seconds.
        cursor.beginEditBlock();
        cursor.insertText(shown);
        if (m_appending) {
            m_appendedBreaks.insert(m_appendedBreaks.end(), breaks.begin(), breaks.end());
            breaks.clear();
        }
        std::vector<PartBreak> added;
        added.reserve(breaks.size());
        for (const qsizetype b : breaks) {
            PartBreak pb{QTextCursor(document()), QTextCursor(document())};
            pb.before.setPosition(int(b));
            pb.after.setPosition(int(b + 1));
            pb.after.setKeepPositionOnInsert(true);
            added.push_back(std::move(pb));
        }
        cursor.endEditBlock();
        if (!added.empty() || !m_appendedBreaks.empty()) {
            // Undo could bring a deleted part break back as a line break of the text.
            document()->setUndoRedoEnabled(false);
            const auto place = std::lower_bound(m_breaks.begin(), m_breaks.end(), at,
                                                [](const PartBreak &pb, qsizetype p) { return pb.before.position() < p; });
            m_breaks.insert(place, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        }
        // The blocks between are alike by construction; the first and the
        // last take lines that stood there before.
        if (grouping) {
            separateUnlikeLines(at, at);
            separateUnlikeLines(cursor.position(), cursor.position());
        }
    }
}

void BodyEdit::change(const std::function<void()> &edit)
{
    if (m_inChange || !m_grouping) {
        edit();
        return;
    }
    m_inChange = true;
    m_changedFrom = m_changedTo = -1;
    edit();
    m_inChange = false;
    if (m_changedFrom >= 0)
        separateUnlikeLines(m_changedFrom, m_changedTo);
}

std::vector<int> BodyEdit::unlikeLines(qsizetype from, qsizetype to) const
{
    const QTextDocument *doc = document();
    const QTextBlock last = doc->findBlock(int(std::min(to, qsizetype(doc->characterCount() - 1))));
    std::vector<int> apart;
    for (QTextBlock block = doc->findBlock(int(from)); block.isValid(); block = block.next()) {
        const QString text = block.text();
        int kind = -1;
        for (qsizetype start = 0;;) {
            const qsizetype end = text.indexOf(QChar::LineSeparator, start);
            const int k = lineKind(QStringView(text).sliced(start, (end < 0 ? text.size() : end) - start));
            if (kind >= 0 && k != kind)
                apart.push_back(block.position() + int(start) - 1);
            kind = k;
            if (end < 0)
                break;
            start = end + 1;
        }
        if (block == last)
            break;
    }
    return apart;
}

void BodyEdit::separateUnlikeLines(qsizetype from, qsizetype to)
{
    const std::vector<int> apart = unlikeLines(from, to);
    if (apart.empty())
        return;
    // A step of its own in the undo history, which undoStep() and
    // redoStep() take with the one before it.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const int p : apart) {
        cursor.setPosition(p);
        cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
        cursor.insertBlock();
    }
    cursor.endEditBlock();
}

bool BodyEdit::leavesUnlikeLines(const std::function<void()> &step)
{
    const bool outer = m_inChange;
    m_inChange = true;
    m_changedFrom = m_changedTo = -1;
    step();
    m_inChange = outer;
    return m_grouping && m_changedFrom >= 0 && !unlikeLines(m_changedFrom, m_changedTo).empty();
}

void BodyEdit::undoStep()
{
    // Undoing a step of ours leaves the lines as the change before it did.
    if (leavesUnlikeLines([this] { undo(); }))
        undo();
}

void BodyEdit::redoStep()
{
    // A change that left unlike lines was followed by a step of ours.
    if (leavesUnlikeLines([this] { redo(); }))
        redo();
}

void BodyEdit::beginAppending()
{
    m_appending = true;
}

void BodyEdit::endAppending()
{
    m_appending = false;
    // In an edit: there a cursor placed does not lay its block out.
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (const qsizetype b : m_appendedBreaks) {
        PartBreak pb{QTextCursor(document()), QTextCursor(document())};
        pb.before.setPosition(int(b));
        pb.after.setPosition(int(b + 1));
        pb.after.setKeepPositionOnInsert(true);
        m_breaks.push_back(std::move(pb));
    }
    edit.endEditBlock();
    m_appendedBreaks.clear();
}

std::vector<qsizetype> BodyEdit::partBreaks() const
{
    std::erase_if(m_breaks, [](const PartBreak &pb) { return pb.after.position() != pb.before.position() + 1; });
    std::vector<qsizetype> positions;
    positions.reserve(m_breaks.size());
    for (const PartBreak &pb : m_breaks)
        positions.push_back(pb.before.position());
    positions.insert(positions.end(), m_appendedBreaks.begin(), m_appendedBreaks.end());
    return positions;
}

bool BodyEdit::hasPartBreaks() const
{
    return !partBreaks().empty();
}

QString BodyEdit::storedText() const
{
    return without(document()->toRawText(), partBreaks(), 0);
}

qsizetype BodyEdit::textPosition(qsizetype bodyPosition) const
{
    const std::vector<qsizetype> breaks = partBreaks();
    return bodyPosition - (std::lower_bound(breaks.begin(), breaks.end(), bodyPosition) - breaks.begin());
}

qsizetype BodyEdit::bodyPosition(qsizetype textPosition, bool afterBreak) const
{
    // Break i stands in the text before the character at its position less i.
    std::vector<qsizetype> inText = partBreaks();
    for (size_t i = 0; i < inText.size(); ++i)
        inText[i] -= qsizetype(i);
    const auto bound = afterBreak ? std::upper_bound(inText.begin(), inText.end(), textPosition)
                                  : std::lower_bound(inText.begin(), inText.end(), textPosition);
    return textPosition + (bound - inText.begin());
}

QString BodyEdit::selectedStoredText() const
{
    const std::vector<qsizetype> breaks = partBreaks();
    const QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart(), end = cursor.selectionEnd();
    const std::vector<qsizetype> inside(std::lower_bound(breaks.begin(), breaks.end(), start),
                                        std::lower_bound(breaks.begin(), breaks.end(), end));
    return without(cursor.selectedText(), inside, start);
}

qsizetype BodyEdit::appendStoredUtf8(QByteArray &out, qsizetype position, const QDeadlineTimer &until) const
{
    const std::vector<qsizetype> breaks = partBreaks();
    QTextBlock block = document()->findBlock(int(position));
    while (block.isValid()) {
        QString text = block.text();
        out += withNewlines(text).toUtf8();
        const QTextBlock next = block.next();
        if (!next.isValid())
            return -1;
        // A block ends in a line break of the text but at a part break.
        if (!std::binary_search(breaks.begin(), breaks.end(), qsizetype(next.position() - 1)))
            out += '\n';
        block = next;
        if (until.hasExpired())
            break;
    }
    return block.isValid() ? block.position() : -1;
}

QMimeData *BodyEdit::createMimeDataFromSelection() const
{
    if (!hasPartBreaks())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto *data = new QMimeData;
    data->setText(selectedStoredText());
    return data;
}

void BodyEdit::keyPressEvent(QKeyEvent *e)
{
    const bool backspace = e->matches(QKeySequence::Backspace)
        || (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier));
    QTextCursor cursor = textCursor();
    if (backspace && !cursor.hasSelection()) {
        const std::vector<qsizetype> breaks = partBreaks();
        if (std::binary_search(breaks.begin(), breaks.end(), qsizetype(cursor.position() - 1))) {
            cursor.setPosition(cursor.position() - 1);
            setTextCursor(cursor);
        }
    }
    // Undo and redo go back to lines as they were: no change of ours.
    if (e->matches(QKeySequence::Undo))
        undoStep();
    else if (e->matches(QKeySequence::Redo))
        redoStep();
    else
        change([&] { QPlainTextEdit::keyPressEvent(e); });
}

void BodyEdit::inputMethodEvent(QInputMethodEvent *e)
{
    change([&] { QPlainTextEdit::inputMethodEvent(e); });
}

void BodyEdit::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    // A new width clears the layout of every block, and with it the count
    // of lines of those that hold several.
    if (m_grouping)
        if (auto *layout = qobject_cast<OwnDirectionTextLayout *>(document()->documentLayout()))
            layout->countLinesNotLaidOut();
}

void BodyEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText()
        || (!holdsLongLine(source->text(), 2 * partLength()) && source->text().count(u'\n') < GroupFromLines)) {
        change([&] { QPlainTextEdit::insertFromMimeData(source); });
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertStoredText(cursor, withLfLineBreaks(source->text()));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace qb
