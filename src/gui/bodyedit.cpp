// SPDX-License-Identifier: GPL-3.0-or-later
#include "bodyedit.h"

#include "textdirection.h"

#include "storeformats.h"

#include <QKeyEvent>
#include <QMimeData>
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
}

void BodyEdit::setStoredText(const QString &text)
{
    m_breaks.clear();
    if (!holdsLongLine(text, 2 * partLength())) {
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
    const qsizetype joined = cursor.positionInBlock() + (firstLine < 0 ? text.size() : firstLine);
    if (joined <= longLine && !holdsLongLine(text, longLine)) {
        cursor.insertText(text.toString());
        return;
    }
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const qsizetype at = cursor.position();
    // The text as shown, its part breaks as line breaks, and where they stand.
    QString shown;
    const qsizetype length = partLength();
    shown.reserve(text.size() + text.size() / length + 1);
    std::vector<qsizetype> breaks;
    qsizetype used = cursor.positionInBlock(); // of the line's part the text starts in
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
        }
        shown += text.sliced(from, lineEnd - from);
        used += lineEnd - from;
        if (found < 0)
            break;
        shown += u'\n';
        used = 0;
        from = lineEnd + 1;
    }
    // In one edit: there a cursor placed does not lay out its block to
    // learn its x, which for every part at once would take seconds.
    cursor.beginEditBlock();
    cursor.insertText(shown);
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
    if (added.empty())
        return;
    // Undo could bring a deleted part break back as a line break of the text.
    document()->setUndoRedoEnabled(false);
    const auto place = std::lower_bound(m_breaks.begin(), m_breaks.end(), at,
                                        [](const PartBreak &pb, qsizetype p) { return pb.before.position() < p; });
    m_breaks.insert(place, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

std::vector<qsizetype> BodyEdit::partBreaks() const
{
    std::erase_if(m_breaks, [](const PartBreak &pb) { return pb.after.position() != pb.before.position() + 1; });
    std::vector<qsizetype> positions;
    positions.reserve(m_breaks.size());
    for (const PartBreak &pb : m_breaks)
        positions.push_back(pb.before.position());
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
    QPlainTextEdit::keyPressEvent(e);
}

void BodyEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText() || !holdsLongLine(source->text(), 2 * partLength())) {
        QPlainTextEdit::insertFromMimeData(source);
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
