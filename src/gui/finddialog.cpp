#include "finddialog.h"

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

FindDialog::FindDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("dlgFind1"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    auto *label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setMaxLength(int(MaxFindTextLength));
    label->setBuddy(edtFind);

    chkWholeWord = new QCheckBox(QStringLiteral("Whole word"), this);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    rbUp = new QRadioButton(QStringLiteral("Up"), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("Down"), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    rbDown->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);

    btnFindNext = new QPushButton(QStringLiteral("Find Next"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnFindNext->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtFind, 0, 1, 1, 2);
    grid->addWidget(btnFindNext, 0, 3);
    auto *options = new QVBoxLayout;
    options->addWidget(chkWholeWord);
    options->addWidget(chkMatchCase);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(edtFind, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnFindNext->setEnabled(!text.isEmpty()); });
    connect(btnFindNext, &QPushButton::clicked, this, &FindDialog::findNext);
}

QString FindDialog::findText() const
{
    return edtFind->text();
}

void FindDialog::setFindText(const QString &text)
{
    edtFind->setText(text.left(MaxFindTextLength));
    edtFind->selectAll();
}

FindOptions FindDialog::options() const
{
    return {chkMatchCase->isChecked(), chkWholeWord->isChecked(), rbDown->isChecked()};
}

void FindDialog::showBeside(const QWidget *window)
{
    if (!m_placed) {
        m_placed = true;
        adjustSize();
        const QRect outer = window->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        QPoint at(outer.right() + 1, outer.top());
        if (at.x() + width() > screen.right())
            at = QPoint(outer.right() - width() - 24, outer.top() + 48);
        move(at);
    }
    show();
    raise();
    activateWindow();
    edtFind->setFocus();
}

} // namespace qb
