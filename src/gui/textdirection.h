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

// How a line is shown in a block of its own: aligned to which side, and its
// characters ordered from which side (a line without letters is aligned by
// the windows' direction and ordered from the left). Lines of one kind
// sharing a block look as each would alone.
int lineKind(QStringView line);

// A body's layout that aligns each paragraph by its own direction. A
// plain-text edit lays out every paragraph with one alignment, the left
// (QPlainTextDocumentLayout reads only the document's default text option):
// each paragraph's alignment is set here before it is drawn or measured.
class OwnDirectionTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // A block not laid out yet counts as one line, and the scroll bar goes
    // by lines: a block holding several lines (joined by line separators)
    // counts them all until it is laid out. This gives them back their
    // count after the layout was cleared (a new width with word wrap).
    void countLinesNotLaidOut();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Sets the count of lines of the blocks not laid out from `first` to
    // `last`; true when one changed.
    bool countLines(QTextBlock first, const QTextBlock &last, bool recount);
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
