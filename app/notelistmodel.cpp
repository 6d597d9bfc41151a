/*
 * Serves the note list as a two-column table: the display number, then the title of the note it
 * stands for. Rows come from the shared state's shown list and group notes; only the row count is
 * kept, so refresh must follow any change to either.
 */
#include "notelistmodel.h"

#include "state.h"

namespace qb {

NoteListModel::NoteListModel(const AppState &state, QObject *parent) : QAbstractTableModel(parent), m_state(state) {}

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
    const qsizetype pos = m_state.ShownNotes.positionOf(n);
    // A position outside the group's list yields an empty cell instead of a read past its end.
    if (pos < 0 || pos >= m_state.GroupNotes.size())
        return {};
    return m_state.GroupNotes.title(pos).toString();
}

void NoteListModel::refresh()
{
    beginResetModel();
    // The whole group's size, or the number of search hits.
    m_rows = int(m_state.ShownNotes.count(m_state.GroupNotes));
    endResetModel();
}

} // namespace qb
