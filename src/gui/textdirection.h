// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Texts shown in their own direction: a note title or a paragraph in
// Arabic or Hebrew reads from the right and is aligned right, one in a
// left-to-right script is aligned left, whatever the direction of the
// windows' language.

#include <QPlainTextDocumentLayout>
#include <QStyledItemDelegate>

namespace qb {

// The direction a text is read in: that of its first letter of a script
// with a direction; the windows' direction when it has none.
Qt::LayoutDirection ownDirection(QStringView text);

// A body's layout that aligns each paragraph by its own direction. A
// plain-text edit lays out every paragraph with one alignment, the left
// (QPlainTextDocumentLayout reads only the document's default text option):
// each paragraph's alignment is set here before it is drawn or measured.
class OwnDirectionTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    QRectF blockBoundingRect(const QTextBlock &block) const override;
};

// Gives a plain-text edit a document whose paragraphs follow their own
// direction. Before any text goes in.
void alignParagraphsByOwnDirection(QPlainTextEdit *edit);

// A list's cells shown in the direction of their own text.
class OwnDirectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace qb
