// SPDX-License-Identifier: GPL-3.0-or-later
#include "finddialog.h"

#include "accesskeys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qb {

// These window flags give a title bar with a system menu and a close button, and no other
// title-bar buttons.
FindDialog::FindDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("dlgFind1"));
    setWindowTitle(tr("Find"));
    setModal(false);

    auto *label = new QLabel(tr("Fi&nd what:"), this);
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("edtFind"));
    // Typing is limited to MaxFindTextLength characters; setFindText applies the same limit to
    // text set from code.
    m_findText->setMaxLength(int(MaxFindTextLength));
    label->setBuddy(m_findText);

    m_wholeWord = new QCheckBox(tr("Whole word"), this);
    m_wholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    m_matchCase = new QCheckBox(tr("Match case"), this);
    m_matchCase->setObjectName(QStringLiteral("chkMatchCase"));

    auto *direction = new QGroupBox(tr("Direction"), this);
    m_up = new QRadioButton(tr("Up"), direction);
    m_up->setObjectName(QStringLiteral("rbUp"));
    m_down = new QRadioButton(tr("Down"), direction);
    m_down->setObjectName(QStringLiteral("rbDown"));
    // Down is the starting direction. options() reports the direction only as whether Down is
    // checked.
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findNext = new QPushButton(tr("Find Next"), this);
    m_findNext->setObjectName(QStringLiteral("btnFindNext"));
    m_findNext->setDefault(true);
    // Find Next stays disabled until there is text to find. Any change of the text, typed or set
    // through setFindText, updates it through the textChanged connection below.
    m_findNext->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    // Row 0 holds the label, then the edit spanning two columns, then the button. Row 1 holds the
    // two check boxes under the label and edit, and the Direction box in the third column. Only
    // column 1 takes extra width.
    grid->addWidget(m_findText, 0, 1, 1, 2);
    grid->addWidget(m_findNext, 0, 3);
    auto *options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->setColumnStretch(1, 1);

    // Every control can be reached from the keyboard: Alt and a letter.
    assignAccessKeys(this);

    connect(m_findText, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_findNext->setEnabled(!text.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::findNext);
}

QString FindDialog::findText() const
{
    return m_findText->text();
}

void FindDialog::setFindText(const QString &text)
{
    // The text is cut to the limit and then selected as a whole, so the next key typed replaces
    // it.
    m_findText->setText(text.left(MaxFindTextLength));
    m_findText->selectAll();
}

FindOptions FindDialog::options() const
{
    // The values follow FindOptions' member order: match case, whole word, then down.
    return {m_matchCase->isChecked(), m_wholeWord->isChecked(), m_down->isChecked()};
}

void FindDialog::showBeside(const QWidget *window)
{
    // Placement happens only on the first show; after that the dialog reappears wherever it was
    // last left.
    if (!m_placed) {
        m_placed = true;
        // adjustSize runs first, so width() below is the laid-out width and not a default.
        adjustSize();
        const QRect outer = window->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        // The dialog's left edge goes one pixel to the right of the window's frame, level with its
        // top.
        QPoint at(outer.right() + 1, outer.top());
        // If that would cross the screen's right edge, the dialog goes inside the window instead.
        // For example, with the frame's right edge at 1000, a width of 400 and the screen's right
        // edge at 1279, 1001 + 400 > 1279, so the dialog moves to x = 1000 − 400 − 24 = 576, 48
        // pixels below the frame's top.
        if (at.x() + width() > screen.right())
            at = QPoint(outer.right() - width() - 24, outer.top() + 48);
        move(at);
    }
    // Raising and activating also bring a dialog that is already open to the front, with the
    // keyboard in its text field.
    show();
    raise();
    activateWindow();
    m_findText->setFocus();
}

} // namespace qb
