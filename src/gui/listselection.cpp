// SPDX-License-Identifier: GPL-3.0-or-later
#include "listselection.h"

#include "notebook.h"
#include "notelistmodel.h"
#include "notetable.h"

#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace qb {

namespace {

// A few ids (a note saved or kept selected) are looked for one by one, near
// where they stood; more are compared with every id of the list in one pass.
constexpr qsizetype FewIds = 8;

} // namespace

ListSelection::ListSelection(const Notebook &notebook, NoteListModel *model, NoteTable *table, QObject *parent)
    : QObject(parent), m_notebook(notebook), m_model(model), m_table(table)
{
    // Both signals are needed: a change of the current row alone does not change the selection,
    // and the current row's note is kept as well.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListSelection::keep);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &ListSelection::keep);
}

QString ListSelection::shownGroup() const
{
    // With no active group the kept group is the empty name, so selections are kept and compared
    // under that name too.
    return m_notebook.hasActiveGroup() ? m_notebook.activeGroupName() : QString();
}

void ListSelection::keepIds(const QStringList &ids)
{
    // The chosen notes that are not kept left the list: the current row's
    // note among them is not looked for (in vain, through the whole list).
    if (m_kept.ids.contains(m_kept.currentId) && !ids.contains(m_kept.currentId))
        m_kept.currentId.clear();
    std::vector<qsizetype> positions;
    // The old positions serve as hints only for a few ids, and only when there is one stored
    // position for every kept id. Otherwise the positions are left empty, and select() makes one
    // pass over the whole list.
    if (ids.size() <= FewIds && m_kept.positions.size() == size_t(m_kept.ids.size())) {
        for (const QString &id : ids) {
            const qsizetype i = m_kept.ids.indexOf(id);
            // An id that was not kept before has no known position, so its search starts from
            // position 0.
            positions.push_back(i >= 0 ? m_kept.positions[size_t(i)] : 0);
        }
    }
    m_kept.group = shownGroup();
    m_kept.ids = ids;
    m_kept.positions = std::move(positions);
}

std::vector<int> ListSelection::selectedRows() const
{
    std::vector<int> rows;
    const QItemSelection selection = m_table->selectionModel()->selection();
    // Selection ranges may overlap or come in any order, so the rows are sorted and their
    // duplicates removed.
    for (const QItemSelectionRange &range : selection)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<qsizetype> ListSelection::selectedPositions() const
{
    std::vector<qsizetype> positions;
    for (const int row : selectedRows()) {
        // A row whose display number is outside 1 to shownCount maps to no shown note and is left
        // out.
        const int number = m_model->displayNumber(row);
        if (number >= 1 && number <= m_notebook.shownCount())
            positions.push_back(m_notebook.positionOf(number));
    }
    return positions;
}

void ListSelection::select(const QStringList &ids, const std::vector<qsizetype> &near)
{
    std::vector<int> rows;
    auto addRow = [&](qsizetype position) {
        // A note that is not in the shown list has a display number outside the model's rows and
        // gets no row.
        const qsizetype number = m_notebook.shown().displayNumberOf(position);
        if (number >= 1 && number <= m_model->rowCount())
            rows.push_back(m_model->rowOfDisplayNumber(int(number)));
    };
    // The search near a hint is used only when every id has its own hint and there are at most
    // FewIds of them.
    if (near.size() == size_t(ids.size()) && ids.size() <= FewIds) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (const qsizetype p = m_notebook.notes().positionOfId(ids[i], near[size_t(i)]); p >= 0)
                addRow(p);
        }
    } else if (!ids.isEmpty()) {
        // The ids are converted to UTF-8 once, so the index's UTF-8 ids are compared as they are
        // stored and none is converted back to text.
        QList<QByteArray> utf8Ids;
        for (const QString &id : ids)
            utf8Ids << utf8OfText(id);
        QSet<QByteArrayView> wanted;
        // The set holds views into utf8Ids, which is declared first and so stays alive for as long
        // as the set does. A set is built only above FewIds ids; a few ids are compared one by
        // one.
        if (utf8Ids.size() > FewIds)
            wanted = QSet<QByteArrayView>(utf8Ids.begin(), utf8Ids.end());
        auto isWanted = [&](QByteArrayView id) {
            if (utf8Ids.size() > FewIds)
                return wanted.contains(id);
            return std::any_of(utf8Ids.cbegin(), utf8Ids.cend(), [id](const QByteArray &w) { return w == id; });
        };
        const NoteIndex &notes = m_notebook.notes();
        for (qsizetype p = 0; p < notes.size(); ++p) {
            if (isWanted(notes.idUtf8(p)))
                addRow(p);
        }
    }
    // Neighbouring rows go in as one range.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    // Runs of consecutive rows are merged into one range; the comparison with <= also absorbs any
    // duplicate rows. For example, rows 3, 4, 5 and 9 give the ranges 3–5 and 9–9, each spanning
    // every column.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn));
        i = j + 1;
    }
    // ClearAndSelect replaces the whole selection, so an empty list of rows leaves nothing
    // selected. The change is reported to keep(), which ignores it while a restore is running.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int ListSelection::rowOfNote(const QString &id, qsizetype near) const
{
    if (id.isEmpty())
        return -1;
    const qsizetype position = m_notebook.notes().positionOfId(id, near);
    if (position < 0)
        return -1;
    const qsizetype number = m_notebook.shown().displayNumberOf(position);
    return number >= 1 && number <= m_model->rowCount() ? m_model->rowOfDisplayNumber(int(number)) : -1;
}

void ListSelection::keep()
{
    // During a restore, the first select() would otherwise overwrite m_kept before the current
    // row's id and position are used.
    if (m_restoring)
        return;
    m_kept.group = shownGroup();
    m_kept.positions = selectedPositions();
    m_kept.ids.clear();
    // The ids follow the positions one for one and in the same order, which is what keepIds() and
    // select() rely on when they pair them.
    for (const qsizetype p : m_kept.positions)
        m_kept.ids << m_notebook.notes().id(p);
    // Without a valid current index no current note is kept. The old currentPosition may stay, but
    // it is only used together with currentId.
    m_kept.currentId.clear();
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid()) {
        const int number = m_model->displayNumber(current.row());
        if (number >= 1 && number <= m_notebook.shownCount()) {
            m_kept.currentPosition = m_notebook.positionOf(number);
            m_kept.currentId = m_notebook.notes().id(m_kept.currentPosition);
        }
    }
    m_kept.currentPlaced = m_table->cursorPlaced();
}

void ListSelection::restore()
{
    {
        m_restoring = true;
        // The guard clears the flag when the block ends, even if a call in it throws, and before
        // the keep() below runs.
        const auto done = qScopeGuard([this] { m_restoring = false; });
        // Another group shows other notes, even where their ids are the same.
        if (m_kept.group == shownGroup()) {
            // The positions kept at the last keep() serve as hints for finding each note near
            // where it stood.
            select(m_kept.ids, m_kept.positions);
            // The current row is put back only when its note is still shown, together with the
            // placed state kept with it.
            if (const int row = rowOfNote(m_kept.currentId, m_kept.currentPosition); row >= 0)
                m_table->restoreCurrentRow(row, m_kept.currentPlaced);
        }
    }
    // What is shown now: notes that went out of sight are no longer selected.
    keep();
}

} // namespace qb
