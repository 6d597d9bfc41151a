// SPDX-License-Identifier: GPL-3.0-or-later
#include "textdirection.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace qb {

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

QRectF OwnDirectionTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    // Lays the block out where it has no lines yet.
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (QTextLayout *layout = block.isValid() ? block.layout() : nullptr) {
        QTextOption option = layout->textOption();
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
    auto *document = new QTextDocument(edit);
    document->setDocumentLayout(new OwnDirectionTextLayout(document));
    edit->setDocument(document);
}

void OwnDirectionDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The style aligns the text to the left of this direction, and lays it out in it.
    if (!option->text.isEmpty())
        option->direction = ownDirection(option->text);
}

} // namespace qb
