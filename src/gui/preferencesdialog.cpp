#include "preferencesdialog.h"

#include "settings.h"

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

PreferencesDialog::PreferencesDialog(Preferences &prefs, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_prefs(prefs)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Preferences - Quillbox"));
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setFixedSize(385, 313);

    auto *pnl1 = makePanel(this, "pnl1", {0, 0, 385, 279});

    auto *grp1 = makeChild<QGroupBox>(pnl1, "grp1", {7, 8, 370, 113});
    grp1->setTitle(QStringLiteral("General"));
    m_rememberMainPosition = makeCheckBox(grp1, "chk1", QStringLiteral("Remember window position"), {19, 24, 158, 17});
    m_rememberMainSize = makeCheckBox(grp1, "chk2", QStringLiteral("Remember window size"), {19, 47, 145, 17});
    m_minimizeToTray = makeCheckBox(grp1, "chk3", QStringLiteral("OnExit minimize to system tray"), {19, 70, 182, 17});
    m_noTray = makeChild<QLabel>(grp1, "lblNoTray", {38, 89, 326, 17});
    m_noTray->setText(tr("No system tray on this desktop."));
    m_noTray->setWordWrap(false);
    m_noTray->hide();

    auto *grp2 = makeChild<QGroupBox>(pnl1, "grp2", {7, 135, 370, 138});
    grp2->setTitle(QStringLiteral("Editor"));
    m_rememberEditorPosition = makeCheckBox(grp2, "chk4", QStringLiteral("Remember window position"), {19, 24, 166, 17});
    m_rememberEditorSize = makeCheckBox(grp2, "chk5", QStringLiteral("Remember window size"), {19, 47, 145, 17});
    auto *lbl1 = makeChild<QLabel>(grp2, "lbl1", {211, 25, 53, 13});
    lbl1->setText(QStringLiteral("Font Size: "));
    m_fontSize = makeChild<QComboBox>(grp2, "cbb1", {268, 22, 88, 21});
    m_fontSize->setEditable(false);
    for (int size = keys::EditorFontSize.minimum; size <= keys::EditorFontSize.maximum; ++size)
        m_fontSize->addItem(QString::number(size));
    m_autoSave = makeCheckBox(grp2, "chk6", QStringLiteral("Auto Save notes OnExit"), {19, 70, 182, 17});
    m_wordWrap = makeCheckBox(grp2, "chk7", QStringLiteral("Wrap text in editor window"), {19, 93, 166, 17});

    auto *pnl2 = makePanel(this, "pnl2", {0, 279, 385, 34});
    m_cancelButton = makeButton(pnl2, "btn2", QStringLiteral("Cancel"), {88, 3, 70, 23});
    m_okButton = makeButton(pnl2, "btn3", QStringLiteral("OK"), {7, 3, 70, 23});

    // Tab order: the "General" box, the "Editor" box, then Cancel before OK.
    QWidget *const chain[] = {m_rememberMainPosition, m_rememberMainSize, m_minimizeToTray, m_rememberEditorPosition, m_rememberEditorSize, m_fontSize, m_autoSave, m_wordWrap, m_cancelButton, m_okButton};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    m_rememberMainPosition->setFocus();

    connect(m_okButton, &QPushButton::clicked, this, &PreferencesDialog::accepted);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreferencesDialog::reject);

    showPreferences();
}

void PreferencesDialog::setTrayAvailable(bool available)
{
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
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier) {
            event->ignore();
            return;
        }
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    default:
        event->ignore();
    }
}

} // namespace qb
