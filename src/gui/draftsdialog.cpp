// SPDX-License-Identifier: GPL-3.0-or-later
#include "draftsdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb {

// Each DraftRow becomes one top-level row in the order given, so a row's index in the list is also
// its index in rows; choose() reports that index, and the caller uses it to pick the draft back
// out of the same list.
DraftsDialog::DraftsDialog(const QList<DraftRow> &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DraftsDialog"));
    setWindowTitle(tr("Unsaved Notes - Quillbox"));
    auto *text = new QLabel(tr("Quillbox ended while these notes had unsaved changes. Their text was kept.\n"
                               "Restore one to go on editing it, save it as a new note, or throw it away."),
                            this);
    text->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("draftList"));
    m_list->setAccessibleName(tr("Drafts"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({tr("Title"), tr("Group"), tr("Typed"), tr("What it is")});
    const QLocale locale;
    for (const DraftRow &row : rows) {
        auto *item = new QTreeWidgetItem(m_list);
        // An empty title would leave a blank cell, so a placeholder is shown instead; the draft's
        // own title is not changed.
        item->setText(0, row.title.isEmpty() ? tr("(no title)") : row.title);
        item->setText(1, row.group);
        // The time is converted to local time and shown in the locale's short date and time
        // format.
        item->setText(2, locale.toString(row.typed.toLocalTime(), QLocale::ShortFormat));
        item->setText(3, row.kind);
    }
    // The title column takes any spare width. Stretching the last column is switched off so that
    // "What it is" keeps the width fitted to its contents.
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c)
        m_list->resizeColumnToContents(c);
    // Making the first draft current means Restore is enabled at once, and Enter restores that
    // draft. With no rows there is no current item, and the three action buttons stay disabled.
    if (!rows.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(tr("&Restore"), QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(QStringLiteral("restoreDraft"));
    m_saveAsNew = buttons->addButton(tr("&Save as New Note"), QDialogButtonBox::ActionRole);
    m_saveAsNew->setObjectName(QStringLiteral("saveDraftAsNew"));
    m_throwAway = buttons->addButton(tr("&Throw Away"), QDialogButtonBox::DestructiveRole);
    m_throwAway->setObjectName(QStringLiteral("throwDraftAway"));
    // The reject role closes the dialog without calling choose(), so m_choice keeps the value it
    // was constructed with.
    QPushButton *later = buttons->addButton(tr("&Keep for Later"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("keepDraftsForLater"));
    m_restore->setDefault(true);

    connect(m_restore, &QPushButton::clicked, this, [this] { choose(DraftAnswer::Restore); });
    connect(m_saveAsNew, &QPushButton::clicked, this, [this] { choose(DraftAnswer::SaveAsNew); });
    connect(m_throwAway, &QPushButton::clicked, this, [this] { choose(DraftAnswer::ThrowAway); });
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click takes the same path as the Restore button and acts on the current row.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { choose(DraftAnswer::Restore); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, &DraftsDialog::updateButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(640, 300);
    // The current item was set before the currentItemChanged connection existed, so the buttons'
    // first enabled state is set by this explicit call.
    updateButtons();
}

void DraftsDialog::updateButtons()
{
    // Only the three buttons that act on one draft depend on a row being current; Keep for Later
    // is always enabled.
    const bool chosen = m_list->currentItem() != nullptr;
    m_restore->setEnabled(chosen);
    m_saveAsNew->setEnabled(chosen);
    m_throwAway->setEnabled(chosen);
}

void DraftsDialog::choose(DraftAnswer answer)
{
    QTreeWidgetItem *item = m_list->currentItem();
    // With no current row nothing is recorded and the dialog stays open.
    if (!item)
        return;
    // The list is never sorted, so the top-level index still matches the draft's position in rows.
    m_choice = {answer, m_list->indexOfTopLevelItem(item)};
    accept();
}

} // namespace qb
