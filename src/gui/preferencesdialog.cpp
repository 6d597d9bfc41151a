// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferencesdialog.h"

#include "designscale.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <iterator>

namespace qb {

namespace {

// Creates a W owned by parent, which deletes it along with itself, names it and places it at its
// designed rectangle in the parent's coordinates. The names matter: fitToFont finds "lbl1",
// "grp1", "grp2", "pnl1" and "pnl2" by them.
template <class W>
W *makeChild(QWidget *parent, const char *name, QRect geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QCheckBox *makeCheckBox(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *c = makeChild<QCheckBox>(parent, name, geometry);
    c->setText(caption);
    // The designed widths suit a narrow font: where the desktop's font is
    // wider, the box grows to the right so that its caption is never cut.
    if (c->sizeHint().width() > geometry.width())
        c->resize(c->sizeHint().width(), geometry.height());
    return c;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *b = makeChild<QPushButton>(parent, name, geometry);
    b->setText(caption);
    // A dialog's push buttons would otherwise act as its default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QFrame *makePanel(QWidget *parent, const char *name, QRect geometry)
{
    auto *p = makeChild<QFrame>(parent, name, geometry);
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

// A frame must be exactly a QFrame, not a subclass: a QLabel is also a QFrame but holds no
// controls, so labels are not descended into. Any group box is, and so are the frameless QFrame
// panels made by makePanel.
bool holdsControls(const QWidget *w)
{
    return w->metaObject() == &QFrame::staticMetaObject || qobject_cast<const QGroupBox *>(w);
}

// Scales each direct child's place and size about the parent's origin, rounding each value. It
// then recurses into panels and group boxes, whose children are placed in their own coordinates.
// At 1.25 the box at {19, 24, 158, 17} becomes {24, 30, 198, 21}.
void scaleGeometry(QWidget *parent, qreal scale)
{
    for (QWidget *w : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            continue;
        const QRect g = w->geometry();
        w->setGeometry(qRound(g.x() * scale), qRound(g.y() * scale), qRound(g.width() * scale),
                       qRound(g.height() * scale));
        if (holdsControls(w))
            scaleGeometry(w, scale);
    }
}

// Where a check box's caption ends, in its parent.
int captionEnd(const QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The contents rectangle starts where the caption area begins after the indicator, in the
    // box's own coordinates; adding the box's x and the text's advance gives the caption's end in
    // the parent.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return box->x() + contents.left() + box->fontMetrics().horizontalAdvance(box->text());
}

// Moves w right so that it starts gap pixels after left's end, where it starts sooner.
void keepRightOf(QWidget *w, const QWidget *left, int gap)
{
    // right() is the last pixel column, hence the +1: OK at x 7 and width 70 ends at 76, and a gap
    // of 11 puts Cancel at 88, its designed place.
    const int x = left->geometry().right() + 1 + gap;
    if (w->x() < x)
        w->move(x, w->y());
}

// Widens a panel or group box to hold its controls, margin pixels from its
// right edge; a label, to hold its text.
void holdChildren(QWidget *box, int margin)
{
    // Starting from the current width means a box only ever widens, never narrows.
    int right = box->width();
    for (const QWidget *w : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            continue;
        const auto *label = qobject_cast<const QLabel *>(w);
        // A label is measured by its text, since its designed width may run past or fall short of
        // it; any other child is measured by its rectangle's right edge.
        const int end = label ? label->x() + label->fontMetrics().horizontalAdvance(label->text())
                              : w->geometry().right() + 1;
        right = std::max(right, end + margin);
    }
    box->resize(right, box->height());
}

} // namespace

// The hints ask for a title bar with just the system menu and close button, and a size the user
// cannot drag.
PreferencesDialog::PreferencesDialog(Preferences &prefs, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_prefs(prefs)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("Preferences - Quillbox"));
    setFixedSize(385, 313);

    // pnl1 holds both group boxes and pnl2, below it, the buttons: their heights, 279 and 34, add
    // up to the dialog's 313.
    auto *pnl1 = makePanel(this, "pnl1", {0, 0, 385, 279});

    auto *grp1 = makeChild<QGroupBox>(pnl1, "grp1", {7, 8, 370, 113});
    grp1->setTitle(tr("General"));
    m_rememberMainPosition = makeCheckBox(grp1, "chk1", tr("Remember window position"), {19, 24, 158, 17});
    m_rememberMainSize = makeCheckBox(grp1, "chk2", tr("Remember window size"), {19, 47, 145, 17});
    m_minimizeToTray = makeCheckBox(grp1, "chk3", tr("OnExit minimize to system tray"), {19, 70, 182, 17});
    m_noTray = makeChild<QLabel>(grp1, "lblNoTray", {38, 89, 326, 17});
    m_noTray->setText(tr("No system tray on this desktop."));
    m_noTray->setWordWrap(false);
    m_noTray->hide();

    auto *grp2 = makeChild<QGroupBox>(pnl1, "grp2", {7, 135, 370, 138});
    grp2->setTitle(tr("Editor"));
    m_rememberEditorPosition = makeCheckBox(grp2, "chk4", tr("Remember window position"), {19, 24, 166, 17});
    m_rememberEditorSize = makeCheckBox(grp2, "chk5", tr("Remember window size"), {19, 47, 145, 17});
    auto *lbl1 = makeChild<QLabel>(grp2, "lbl1", {211, 25, 53, 13});
    lbl1->setText(tr("Font Size: "));
    m_fontSize = makeChild<QComboBox>(grp2, "cbb1", {268, 22, 88, 21});
    m_fontSize->setEditable(false);
    lbl1->setBuddy(m_fontSize);
    m_fontSize->setAccessibleName(tr("Font size"));
    m_fontSize->setAccessibleDescription(tr("The size of the editor's text, in points"));
    // One item per size from the key's minimum to its maximum inclusive; showPreferences finds a
    // size by this text and accepted parses it back.
    for (int size = keys::EditorFontSize.minimum; size <= keys::EditorFontSize.maximum; ++size)
        m_fontSize->addItem(QString::number(size));
    m_autoSave = makeCheckBox(grp2, "chk6", tr("Auto Save notes OnExit"), {19, 70, 182, 17});
    m_wordWrap = makeCheckBox(grp2, "chk7", tr("Wrap text in editor window"), {19, 93, 166, 17});

    auto *pnl2 = makePanel(this, "pnl2", {0, 279, 385, 34});
    m_cancelButton = makeButton(pnl2, "btn2", tr("Cancel"), {88, 3, 70, 23});
    m_okButton = makeButton(pnl2, "btn3", tr("OK"), {7, 3, 70, 23});

    // Tab order: the "General" box, the "Editor" box, then Cancel before OK.
    QWidget *const chain[] = {m_rememberMainPosition, m_rememberMainSize, m_minimizeToTray, m_rememberEditorPosition, m_rememberEditorSize, m_fontSize, m_autoSave, m_wordWrap, m_cancelButton, m_okButton};
    // Starting at 1 links each control to the one before it, so the array's order becomes the tab
    // order.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    m_rememberMainPosition->setFocus();

    // Runs after every control exists and holds its caption, since it finds some of them by object
    // name and measures their texts.
    fitToFont();

    // OK goes through accepted, which copies the controls into the preferences before closing;
    // Cancel rejects and leaves them untouched.
    connect(m_okButton, &QPushButton::clicked, this, &PreferencesDialog::accepted);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreferencesDialog::reject);

    showPreferences();
}

void PreferencesDialog::setTrayAvailable(bool available)
{
    // A disabled box keeps its check mark, and accepted still copies it, so OK leaves the tray
    // preference as it was.
    m_minimizeToTray->setEnabled(available);
    m_noTray->setVisible(!available);
}

void PreferencesDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Decorations drawn by the program itself (Qt's own under Wayland) show
    // minimize and maximize whatever the window asks for: this dialog is
    // neither minimized nor maximized.
    if (event->type() == QEvent::WindowStateChange
        && (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void PreferencesDialog::showPreferences()
{
    m_rememberMainPosition->setChecked(m_prefs.rememberMainPosition);
    m_rememberMainSize->setChecked(m_prefs.rememberMainSize);
    m_minimizeToTray->setChecked(m_prefs.minimizeToTray);
    m_rememberEditorPosition->setChecked(m_prefs.rememberEditorPosition);
    m_rememberEditorSize->setChecked(m_prefs.rememberEditorSize);
    m_autoSave->setChecked(m_prefs.autoSave);
    m_wordWrap->setChecked(m_prefs.wordWrap);
    // A size the list does not offer leaves it showing nothing.
    m_fontSize->setCurrentIndex(m_fontSize->findText(QString::number(m_prefs.editorFontSize), Qt::MatchExactly));
}

void PreferencesDialog::accepted()
{
    m_prefs.rememberMainPosition = m_rememberMainPosition->isChecked();
    m_prefs.rememberMainSize = m_rememberMainSize->isChecked();
    m_prefs.minimizeToTray = m_minimizeToTray->isChecked();
    m_prefs.rememberEditorPosition = m_rememberEditorPosition->isChecked();
    m_prefs.rememberEditorSize = m_rememberEditorSize->isChecked();
    m_prefs.autoSave = m_autoSave->isChecked();
    m_prefs.wordWrap = m_wordWrap->isChecked();
    // An index of -1 means the stored size was not in the list. In that case, or when the text
    // does not parse or falls outside the key's range, the stored size stays.
    if (m_fontSize->currentIndex() >= 0) {
        bool ok = false;
        const int size = m_fontSize->currentText().toInt(&ok);
        if (ok && keys::EditorFontSize.accepts(size))
            m_prefs.editorFontSize = size;
    }
    accept();
}

void PreferencesDialog::keyPressEvent(QKeyEvent *event)
{
    // Replaces QDialog's handling, in which Escape rejects the dialog and
    // Enter presses a default button wherever the focus is.
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted here so that no other handler acts on it.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with Ctrl, Shift, Alt or Meta is passed on; the keypad flag alone is allowed,
        // since the keypad's Enter carries it.
        if (event->modifiers() & ~Qt::KeypadModifier) {
            event->ignore();
            return;
        }
        // Only a focused, enabled push button is pressed; Enter on a check box or the size list
        // does nothing, though the key is still taken.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    default:
        event->ignore();
    }
}

void PreferencesDialog::fitToFont()
{
    // A larger desktop font scales the designed places all.
    const qreal scale = designScale(this);
    if (scale > 1)
        scaleGeometry(this, scale);
    // Every caption whole, a translation's too: a control grows to the
    // right (the size's label to the left), and what stands beside it moves
    // along where their texts would meet.
    const int textHeight = fontMetrics().height();
    // Grows only: each side becomes the larger of what it has and what is asked.
    auto grow = [](QWidget *w, int width, int height) {
        w->resize(std::max(w->width(), width), std::max(w->height(), height));
    };
    for (QCheckBox *c : {m_rememberMainPosition, m_rememberMainSize, m_minimizeToTray, m_rememberEditorPosition,
                         m_rememberEditorSize, m_autoSave, m_wordWrap})
        grow(c, c->sizeHint().width(), textHeight + 2);
    for (QLabel *l : findChildren<QLabel *>())
        grow(l, l->fontMetrics().horizontalAdvance(l->text()), textHeight);
    auto *lbl1 = findChild<QLabel *>(QStringLiteral("lbl1"));
    // A button's width is its caption without the '&' mnemonic markers plus 16 scaled pixels; at
    // scale 1, a "Cancel" caption 36 pixels wide asks for 52 and keeps its designed 70.
    for (QPushButton *b : {m_okButton, m_cancelButton})
        grow(b, b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + qRound(16 * scale),
             textHeight + qRound(8 * scale));
    // The label ends 4 scaled pixels before the list: at scale 1 the list at 268 puts that end at
    // 264 and the 53-wide label at 211, as designed.
    const int labelEnd = m_fontSize->x() - qRound(4 * scale);
    lbl1->move(labelEnd - lbl1->width(), lbl1->y());
    const int beside = captionEnd(m_rememberEditorPosition) + qRound(4 * scale);
    // Where the label would start inside the caption of the box to its left, the label and the
    // list both shift right by the overlap. With beside at 220 and the label at 211, the list
    // moves from 268 to 277.
    if (lbl1->x() < beside) {
        m_fontSize->move(m_fontSize->x() + beside - lbl1->x(), m_fontSize->y());
        lbl1->move(beside, lbl1->y());
    }
    keepRightOf(m_cancelButton, m_okButton, qRound(11 * scale));
    auto *grp1 = findChild<QGroupBox *>(QStringLiteral("grp1"));
    auto *grp2 = findChild<QGroupBox *>(QStringLiteral("grp2"));
    // Each group box is widened to hold its controls with this margin, then both take the wider
    // width so their right edges line up.
    const int margin = qRound(14 * scale);
    holdChildren(grp1, margin);
    holdChildren(grp2, margin);
    const int groupWidth = std::max(grp1->width(), grp2->width());
    grp1->resize(groupWidth, grp1->height());
    grp2->resize(groupWidth, grp2->height());
    auto *pnl1 = findChild<QFrame *>(QStringLiteral("pnl1"));
    auto *pnl2 = findChild<QFrame *>(QStringLiteral("pnl2"));
    // pnl1 gets an 8-pixel margin past the group boxes: at scale 1 with nothing grown, a box
    // starting at 7 and 370 wide ends at 377, so the panel keeps its 385.
    holdChildren(pnl1, qRound(8 * scale));
    holdChildren(pnl2, 0);
    const int width = std::max(pnl1->width(), pnl2->width());
    pnl1->resize(width, pnl1->height());
    // The button panel sits right under pnl1 at the common width; panel heights are not changed
    // here, so the dialog's height changes only through scaling.
    pnl2->setGeometry(0, pnl1->height(), width, pnl2->height());
    setFixedSize(width, pnl1->height() + pnl2->height());
}

} // namespace qb
