// SPDX-License-Identifier: GPL-3.0-or-later
#include "textdirection.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace qb {

// The first letter with a strong direction decides, and digits, spaces and punctuation are
// skipped. So "42 " followed by Arabic letters reads right to left.
Qt::LayoutDirection ownDirection(QStringView text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return QGuiApplication::layoutDirection();
}

int lineKind(QStringView line)
{
    for (const QChar c : line) {
        switch (c.direction()) {
        case QChar::DirL:
            return 0;
        case QChar::DirR:
        case QChar::DirAL:
            return 1;
        default:
            break;
        }
    }
    // 0 is left to right and 1 is right to left. 2 stands for a line without letters in
    // right-to-left windows: it is aligned right like kind 1 but ordered from the left like kind
    // 0.
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? 2 : 0;
}

void OwnDirectionTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // The base class updates its layouts first. The counts below then apply only to blocks that
    // are still not laid out.
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    const QTextBlock first = document()->findBlock(from);
    // Covers the blocks from the one where the change starts to the one holding the end of the
    // inserted text. Recounting them reads their separators again.
    if (countLines(first, document()->findBlock(from + charsAdded), true))
        emit documentSizeChanged(documentSize());
}

void OwnDirectionTextLayout::countLinesNotLaidOut()
{
    if (countLines(document()->firstBlock(), document()->lastBlock(), false))
        emit documentSizeChanged(documentSize());
}

bool OwnDirectionTextLayout::countLines(QTextBlock block, const QTextBlock &last, bool recount)
{
    // The block's user state keeps its count of lines.
    bool changed = false;
    for (; block.isValid(); block = block.next()) {
        if (recount) {
            const QString text = block.text();
            // One more line than there are U+2028 separators, so a block with two separators holds
            // 3 lines.
            const int lines = int(QStringView(text).count(QChar::LineSeparator)) + 1;
            // A block's user state is set only when it holds several lines, or when it held
            // several before, so a count above 1 that has dropped to 1 is written too. A block
            // that has always held one line keeps its default state, which the max below reads as
            // 1.
            if (lines > 1 || block.userState() > 1)
                block.setUserState(lines);
        }
        const int lines = std::max(block.userState(), 1);
        // Blocks that are hidden or already have lines keep their count. Only the count a block
        // gets before layout is set here.
        if (block.isVisible() && block.layout()->lineCount() == 0 && block.lineCount() != lines) {
            block.setLineCount(lines);
            changed = true;
        }
        if (block == last)
            break;
    }
    return changed;
}

QRectF OwnDirectionTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Lays the block out where it has no lines yet.
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (QTextLayout *layout = block.isValid() ? block.layout() : nullptr) {
        QTextOption option = layout->textOption();
        // With AlignAbsolute, right means the right edge in any layout direction. Setting the text
        // option only when the alignment differs keeps other blocks' layouts untouched.
        const Qt::Alignment wanted =
            Qt::AlignAbsolute | (ownDirection(block.text()) == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        // The lines stay as they are: the alignment places each when it is drawn.
        if (option.alignment() != wanted) {
            option.setAlignment(wanted);
            layout->setTextOption(option);
        }
    }
    return rect;
}

void alignParagraphsByOwnDirection(QPlainTextEdit *edit)
{
    // The document is owned by the edit. Its layout is set before setDocument, so each paragraph
    // is aligned from its first layout on.
    auto *document = new QTextDocument(edit);
    document->setDocumentLayout(new OwnDirectionTextLayout(document));
    edit->setDocument(document);
}

void OwnDirectionDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // An empty cell keeps the direction the base class chose.
    QStyledItemDelegate::initStyleOption(option, index);
    // The style aligns the text to the left of this direction, and lays it out in it.
    if (!option->text.isEmpty())
        option->direction = ownDirection(option->text);
}

} // namespace qb
