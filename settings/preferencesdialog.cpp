/*
 * Builds a fixed-size preferences dialog with hand-set pixel positions and fills its check boxes
 * and font-size list from a Preferences held by reference. On OK it copies the controls back into
 * that same object before accepting. Cancel rejects and leaves the object untouched. Key handling
 * replaces QDialog's, so Escape does nothing and Enter clicks only a focused push button.
 */
#include "preferencesdialog.h"

#include "preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <iterator>

namespace qb {

namespace {

// Every child gets a parent, so Qt deletes it with the dialog, and the raw member pointers are
// never freed by hand.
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

} // namespace

TForm3::TForm3(Preferences &prefs, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_prefs(prefs)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Preferences - Quillbox"));
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setFixedSize(385, 313);

    pnl1 = makePanel(this, "pnl1", {0, 0, 385, 279});

    grp1 = makeChild<QGroupBox>(pnl1, "grp1", {7, 8, 370, 113});
    grp1->setTitle(QStringLiteral("General"));
    // The first two boxes pair with the fields in reverse order: chk1 is the position
    // (RememberMWP) and chk2 is the size (RememberMWS), as FormCreate and btn3Click pair them.
    chk1 = makeCheckBox(grp1, "chk1", QStringLiteral("Rememer window position"), {19, 24, 158, 17});
    chk2 = makeCheckBox(grp1, "chk2", QStringLiteral("Remember window size"), {19, 47, 145, 17});
    chk3 = makeCheckBox(grp1, "chk3", QStringLiteral("OnExit minimize to system tray"), {19, 70, 182, 17});

    grp2 = makeChild<QGroupBox>(pnl1, "grp2", {7, 135, 370, 138});
    grp2->setTitle(QStringLiteral("Editor"));
    chk4 = makeCheckBox(grp2, "chk4", QStringLiteral("Remember window position"), {19, 24, 166, 17});
    chk5 = makeCheckBox(grp2, "chk5", QStringLiteral("Remember window size"), {19, 47, 145, 17});
    lbl1 = makeChild<QLabel>(grp2, "lbl1", {211, 25, 53, 13});
    lbl1->setText(QStringLiteral("Font Size: "));
    cbb1 = makeChild<QComboBox>(grp2, "cbb1", {268, 22, 88, 21});
    cbb1->setEditable(false);
    // The list offers 10 to 15, the same range btn3Click accepts, so any entry picked here
    // converts back to a size that is stored.
    cbb1->addItems({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                    QStringLiteral("14"), QStringLiteral("15")});
    chk6 = makeCheckBox(grp2, "chk6", QStringLiteral("Auto Save notes OnExit"), {19, 70, 182, 17});
    chk7 = makeCheckBox(grp2, "chk7", QStringLiteral("Wrap text in editor window"), {19, 93, 166, 17});

    pnl2 = makePanel(this, "pnl2", {0, 279, 385, 34});
    btn2 = makeButton(pnl2, "btn2", QStringLiteral("Cancel"), {88, 3, 70, 23});
    btn3 = makeButton(pnl2, "btn3", QStringLiteral("OK"), {7, 3, 70, 23});

    // Tab order: the "General" box, the "Editor" box, then Cancel before OK.
    QWidget *const chain[] = {chk1, chk2, chk3, chk4, chk5, cbb1, chk6, chk7, btn2, btn3};
    // Ten widgets give nine setTabOrder calls, each linking a widget to the next.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    chk1->setFocus();

    connect(btn3, &QPushButton::clicked, this, &TForm3::btn3Click);
    connect(btn2, &QPushButton::clicked, this, &TForm3::btn2Click);

    // Runs last, once every control it writes into exists.
    FormCreate();
}

void TForm3::FormCreate()
{
    chk1->setChecked(m_prefs.RememberMWP);
    chk2->setChecked(m_prefs.RememberMWS);
    chk3->setChecked(m_prefs.MinimizeST);
    chk4->setChecked(m_prefs.RememberEWP);
    chk5->setChecked(m_prefs.RememberEWS);
    chk6->setChecked(m_prefs.AutoSave);
    chk7->setChecked(m_prefs.WordWrap);
    // A size the list does not offer leaves it showing nothing.
    cbb1->setCurrentIndex(cbb1->findText(QString::number(m_prefs.EditorFontSize), Qt::MatchExactly));
}

// Each check box overwrites its field. The font size changes only when the list shows an entry
// that parses as 10 to 15, so a stored size the list did not offer, such as 18, is still 18 after
// OK.
void TForm3::btn3Click()
{
    m_prefs.RememberMWP = chk1->isChecked();
    m_prefs.RememberMWS = chk2->isChecked();
    m_prefs.MinimizeST = chk3->isChecked();
    m_prefs.RememberEWP = chk4->isChecked();
    m_prefs.RememberEWS = chk5->isChecked();
    m_prefs.AutoSave = chk6->isChecked();
    m_prefs.WordWrap = chk7->isChecked();
    if (cbb1->currentIndex() >= 0) {
        bool ok = false;
        const int size = cbb1->currentText().toInt(&ok);
        if (ok && size > 9 && size <= 15)
            m_prefs.EditorFontSize = size;
    }
    // Accepts only after m_prefs is updated, so a caller that sees exec() return Accepted reads
    // the new values.
    accept();
}

void TForm3::btn2Click()
{
    reject();
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // Replaces QDialog's handling, in which Escape rejects the dialog and
    // Enter presses a default button wherever the focus is.
    switch (event->key()) {
    case Qt::Key_Escape:
        // The key is accepted rather than ignored, so Escape does not travel to the parent window
        // either.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifier other than the keypad flag, such as Ctrl+Enter, is passed on unhandled,
        // while plain Enter from either the main keyboard or the keypad continues below.
        if (event->modifiers() & ~Qt::KeypadModifier) {
            event->ignore();
            return;
        }
        // Only a push button with the focus is clicked. Enter on a check box or the list is
        // swallowed and does nothing.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    default:
        // Ignored keys go to the parent widget, and QDialog's own handler is never called.
        event->ignore();
    }
}

} // namespace qb
