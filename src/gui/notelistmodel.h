// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note list's rows, derived from the notebook's shown notes when the
// view asks: nothing is stored per row, so a refresh is a row count and a
// repaint.

#include <QAbstractTableModel>

namespace qb {

class Notebook;

class NoteListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The list shows at most this many characters of a title.
    static constexpr qsizetype MaxShownTitleLength = 1000;

    explicit NoteListModel(const Notebook &notebook, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The columns' names, which a screen reader tells: the list shows no header.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The display number of a row: N at the top down to 1 at the bottom.
    int displayNumber(int row) const { return m_rows - row; }
    int rowOfDisplayNumber(int n) const { return m_rows - n; }

    // Takes the shown notes' count anew and repaints every row.
    void refresh();

private:
    const Notebook &m_notebook;
    int m_rows = 0;
};

} // namespace qb
