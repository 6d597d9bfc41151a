// SPDX-License-Identifier: GPL-3.0-or-later
#include "notelistmodel.h"

#include "notebook.h"

namespace qb {

NoteListModel::NoteListModel(const Notebook &notebook, QObject *parent)
    : QAbstractTableModel(parent), m_notebook(notebook)
{
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int NoteListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    const int n = displayNumber(index.row());
    if (index.column() == 0)
        return QString::number(n);
    if (n > m_notebook.shownCount())
        return {};
    const qsizetype pos = m_notebook.positionOf(n);
    if (pos < 0 || pos >= m_notebook.notes().size())
        return {};
    // A title of megabytes would take the list seconds to lay out: the list
    // shows its start; the index and the editor keep it whole.
    QByteArrayView title = m_notebook.notes().titleUtf8(pos);
    // No character takes more than four bytes: this many hold the start.
    if (title.size() > 4 * MaxShownTitleLength)
        title.truncate(4 * MaxShownTitleLength);
    return textOfUtf8(title).left(MaxShownTitleLength);
}

QVariant NoteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString::number(displayNumber(section));
    switch (section) {
    case 0:
        return tr("Number");
    case 1:
        return tr("Title");
    default:
        return {};
    }
}

void NoteListModel::refresh()
{
    beginResetModel();
    m_rows = int(m_notebook.shownCount());
    endResetModel();
}

} // namespace qb
