/*
 * The main window of a note keeper: a top bar with toolbar and search box, a two-column note table
 * over a NoteListModel that reads the shared AppState, a status label and a tray icon. Menus,
 * toolbar buttons, table keys and tray entries mostly call members through run(), which hands each
 * command to guarded() with the prompter and reports success as a bool that exit and close rely
 * on. The active group's note index is loaded from the store into GroupNotes; ShownNotes either
 * stands for the whole index or holds the search's hit positions, and table rows map to index
 * positions through displayNumber and positionOf. Deleting or moving notes touches the files
 * first, then rewrites the note indexes, then rebuilds the table and reselects the notes whose
 * files stayed. Window size, position and maximized state are read from the settings file at
 * creation and written on every close or exit.
 */
#include "mainwindow.h"

#include "notelistmodel.h"
#include "prompter.h"
#include "state.h"

#include "editor/editorwindow.h"
#include "settings/inifile.h"
#include "settings/preferencesdialog.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace qb {

namespace {

// Floor for the window width; ReadSettings also raises a remembered width to it.
constexpr int MinimumWidth = 700;
// Column 0 keeps this fixed width; HandleComponentsWidth hands the rest of the table to column 1.
constexpr int FirstColumnWidth = 100;

// Prefers the named icon from the desktop theme and falls back to a style pixmap, so every button
// gets some icon even without an icon theme.
QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return QApplication::style()->standardIcon(fallback);
}

// A menu shows "&" as an access key marker: double it to show the name as typed.
QString menuCaption(const QString &name)
{
    QString caption = name;
    // Example: a group "R&D" gets the caption "R&&D", which the menu draws as "R&D" with no access
    // key.
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

// Folds only A to Z by adding 32, e.g. 'G' (71) to 'g' (103); every other character, non-ASCII
// letters included, stays as it is, so group names compare case-blind for ASCII only and the same
// on every locale.
QString lowerAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Drops every leading and trailing character whose code is 32 or less.
QString trimControl(const QString &s)
{
    // Example: "\t Work \n" gives "Work"; an all-blank string gives an empty string, which
    // AddGroup treats as nothing entered.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

bool isEnter(int key)
{
    // Return is the main keyboard key, Enter the keypad one.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- SearchBox, NoteTable ---------------------------------------------------------

bool SearchBox::event(QEvent *e)
{
    // A line edit normally claims Delete and Return for itself; ignoring the override lets the
    // window shortcuts (Delete note, View note) fire while the box has focus. The keypad modifier
    // is masked so keypad Enter counts as unmodified.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (k->key() == Qt::Key_Delete || isEnter(k->key()))) {
            e->ignore(); // let the main menu's shortcut take it
            return true;
        }
    }
    return QLineEdit::event(e);
}

void NoteTable::keyPressEvent(QKeyEvent *e)
{
    // Delete and Enter or Ctrl+O become signals that the window routes to its commands instead of
    // the table's own key handling.
    if (e->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    if (isEnter(e->key()) || (e->key() == Qt::Key_O && (e->modifiers() & Qt::ControlModifier))) {
        emit viewPressed();
        return;
    }
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier)) {
        selectAll();
        return;
    }
    QTableView::keyPressEvent(e);
}

// A double click anywhere in the list views the selected note.
void NoteTable::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handler runs first so the clicked row is already selected when viewPressed reads
    // the selection.
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit viewPressed();
}

void NoteTable::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // Emitted after the base has resized, so the window measures the new width for column 1.
    emit resized();
}

void NoteTable::mousePressEvent(QMouseEvent *e)
{
    // Base first so a right click moves the selection onto the clicked row; the menu opens only
    // when something is selected.
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::RightButton && selectionModel() && selectionModel()->hasSelection())
        emit rightPressed(e->globalPosition().toPoint());
}

// --- creation ------------------------------------------------------------------------

TQuillboxMF::TQuillboxMF(AppState &state, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_prompter(prompter)
{
    setObjectName(QStringLiteral("QuillboxMF"));
    setWindowTitle(QStringLiteral("Quillbox v1.3"));
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // The order matters: createActions finds the toolbar made by createLayout, and FormCreate uses
    // the group menu, search box and model built before it.
    createLayout();
    createActions();
    createTray();
    // A first size; ReadSettings in FormCreate may replace it with a remembered one.
    resize(984, 641);
    setMinimumWidth(MinimumWidth);
    FormCreate();
}

TQuillboxMF::~TQuillboxMF() = default;

template <class F>
bool TQuillboxMF::run(F &&command)
{
    // Every menu, toolbar and table command passes through here; the returned bool says whether
    // the command went through.
    return guarded(m_prompter, this, std::forward<F>(command));
}

void TQuillboxMF::createLayout()
{
    // Three stacked parts: the top bar, the note table that takes all spare height, and the status
    // line.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *pnl1 = new QWidget(central);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto *top = new QHBoxLayout(pnl1);
    top->setContentsMargins(0, 0, 4, 0);
    auto *tlb1 = new QToolBar(pnl1);
    tlb1->setObjectName(QStringLiteral("tlb1"));
    tlb1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlb1->setMovable(false);
    tlb1->setFloatable(false);
    top->addWidget(tlb1);
    // The stretch pushes the search box to the right edge of the top bar.
    top->addStretch(1);
    btn12 = new SearchBox(pnl1);
    btn12->setObjectName(QStringLiteral("btn12"));
    btn12->setFixedSize(224, 25);
    top->addWidget(btn12, 0, Qt::AlignVCenter);
    column->addWidget(pnl1);

    auto *pnl2 = new QWidget(central);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    auto *middle = new QVBoxLayout(pnl2);
    middle->setContentsMargins(3, 3, 3, 3);
    lv1 = new NoteTable(pnl2);
    lv1->setObjectName(QStringLiteral("lv1"));
    // The model reads notes straight from the shared state and is refreshed whenever the shown
    // list changes.
    m_model = new NoteListModel(m_state, this);
    lv1->setModel(m_model);
    lv1->horizontalHeader()->hide();
    lv1->verticalHeader()->hide();
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font height plus 6 pixels.
    lv1->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 6);
    lv1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lv1->setShowGrid(false);
    lv1->setWordWrap(false);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No horizontal scrolling: column 1 is sized to fill the visible width instead.
    lv1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lv1->setColumnWidth(0, FirstColumnWidth);
    middle->addWidget(lv1);
    column->addWidget(pnl2, 1);

    pnl3 = new QLabel(central);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    pnl3->setFixedHeight(25);
    pnl3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(pnl3);
    setCentralWidget(central);

    m_searchIcon = themedIcon("edit-find", QStyle::SP_FileDialogContentsView);
    m_clearIcon = themedIcon("edit-clear", QStyle::SP_LineEditClearButton);
    // The trailing button doubles as search icon and clear button; updateSearchIcon picks the icon
    // from the box text.
    m_searchButton = btn12->addAction(m_searchIcon, QLineEdit::TrailingPosition);
    m_searchButton->setObjectName(QStringLiteral("btn12RightButton"));
    updateSearchIcon();
    connect(btn12, &QLineEdit::textChanged, this, &TQuillboxMF::btn12Change);
    connect(m_searchButton, &QAction::triggered, this, &TQuillboxMF::btn12RightButtonClick);

    // Keys and double clicks in the table reach the same guarded commands as the menu items.
    connect(lv1, &NoteTable::deletePressed, this, [this] { run([this] { DeleteNote(); }); });
    connect(lv1, &NoteTable::viewPressed, this, [this] { run([this] { ViewNote(); }); });
    connect(lv1, &NoteTable::rightPressed, this, [this](const QPoint &at) {
        // The menu is refilled before every popup, so its View state and group list match the
        // current selection and groups.
        pm3Popup();
        pm3->popup(at);
    });
    // The range changes when the vertical scroll bar appears or goes away, which changes the width
    // left for column 1.
    connect(lv1->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { HandleComponentsWidth(); });
    connect(lv1, &NoteTable::resized, this, [this] { HandleComponentsWidth(); });
}

void TQuillboxMF::createActions()
{
    // Connects an action to a member function pointer, running it through run() so its errors are
    // handled like any other command.
    auto command = [this](QAction *a, auto member) {
        connect(a, &QAction::triggered, this, [this, member] { run([this, member] { (this->*member)(); }); });
    };
    // Window-wide shortcuts fire wherever focus is in the window, including the search box thanks
    // to SearchBox::event.
    auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction *addNote = item(file, "Addnote1", QStringLiteral("Add note"));
    addNote->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    command(addNote, &TQuillboxMF::AddNotes);
    QAction *viewNote = item(file, "Viewnote1", QStringLiteral("View note"));
    // Both Return and keypad Enter open the selected note.
    viewNote->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    command(viewNote, &TQuillboxMF::ViewNote);
    QAction *deleteNote = item(file, "Deletenote1", QStringLiteral("Delete note"));
    deleteNote->setShortcut(QKeySequence(Qt::Key_Delete));
    command(deleteNote, &TQuillboxMF::DeleteNote);
    file->addSeparator();
    command(item(file, "Addanewgroup1", QStringLiteral("Add new group")), &TQuillboxMF::AddGroup);
    command(item(file, "Removegroup1", QStringLiteral("Remove group")), &TQuillboxMF::RemoveGroup);
    file->addSeparator();
    QAction *exit = item(file, "Exit1", QStringLiteral("E&xit"));
    // Exit is connected directly: ExitProgram guards its own settings write.
    connect(exit, &QAction::triggered, this, &TQuillboxMF::ExitProgram);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    settings->setObjectName(QStringLiteral("Settings1"));
    connect(item(settings, "Preferences1", QStringLiteral("Preferences")), &QAction::triggered, this, [this] {
        // The dialog edits m_state.prefs in place and runs modally.
        TForm3 dialog(m_state.prefs, this);
        dialog.exec();
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(item(help, "GithubPage1", QStringLiteral("Github Page")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral(QUILLBOX_HOME_URL))); });
    connect(item(help, "ReportBug1", QStringLiteral("Report Bug")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral(QUILLBOX_ISSUES_URL))); });
    connect(item(help, "AboutQuillbox1", QStringLiteral("About Quillbox")), &QAction::triggered, this,
            &TQuillboxMF::showAbout);

    // The toolbar.
    auto *tlb1 = findChild<QToolBar *>(QStringLiteral("tlb1"));
    // Names both the action and its tool button widget, the button with the suffix "Button".
    auto button = [tlb1](const char *name, const QString &caption, QIcon icon) {
        QAction *a = tlb1->addAction(icon, caption);
        a->setObjectName(QString::fromLatin1(name));
        if (QWidget *w = tlb1->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        return a;
    };
    command(button("btn1", QStringLiteral("Add"), themedIcon("document-new", QStyle::SP_FileIcon)),
            &TQuillboxMF::AddNotes);
    tlb1->addSeparator();
    command(button("btn7", QStringLiteral("View"), themedIcon("document-open", QStyle::SP_DialogOpenButton)),
            &TQuillboxMF::ViewNote);
    tlb1->addSeparator();
    command(button("btn3", QStringLiteral("Delete"), themedIcon("edit-delete", QStyle::SP_TrashIcon)),
            &TQuillboxMF::DeleteNote);
    tlb1->addSeparator();
    // Starts empty; FillGroupMenu fills it with one checkable item per group.
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    QAction *groups = button("btn5", QStringLiteral("Groups"), themedIcon("folder", QStyle::SP_DirIcon));
    groups->setMenu(pm1);
    // A click opens the group list at once, since the Groups button has no command of its own.
    if (auto *tb = qobject_cast<QToolButton *>(tlb1->widgetForAction(groups)))
        tb->setPopupMode(QToolButton::InstantPopup);
    tlb1->addSeparator();
    command(button("btn9", QStringLiteral("+Group"), themedIcon("folder-new", QStyle::SP_FileDialogNewFolder)),
            &TQuillboxMF::AddGroup);
    tlb1->addSeparator();
    command(button("btn11", QStringLiteral("-Group"), themedIcon("list-remove", QStyle::SP_DialogDiscardButton)),
            &TQuillboxMF::RemoveGroup);
    tlb1->addSeparator();
    connect(button("btn14", QStringLiteral("Quit"), themedIcon("application-exit", QStyle::SP_DialogCloseButton)),
            &QAction::triggered, this, &TQuillboxMF::ExitProgram);

    // The list menu. Enter and Del act through the File menu; shown here only.
    pm3 = new QMenu(this);
    pm3->setObjectName(QStringLiteral("pm3"));
    // The text after the tab is shown as the shortcut column; these actions carry no shortcuts
    // themselves.
    m_viewAction = pm3->addAction(QStringLiteral("View\tEnter"));
    m_viewAction->setObjectName(QStringLiteral("View1"));
    command(m_viewAction, &TQuillboxMF::ViewNote);
    QAction *del = pm3->addAction(QStringLiteral("Delete\tDel"));
    del->setObjectName(QStringLiteral("Delete1"));
    command(del, &TQuillboxMF::DeleteNote);
    // Its items are rebuilt by pm3Popup on every popup.
    MovetoGroup1 = pm3->addMenu(QStringLiteral("Move to Group"));
    MovetoGroup1->setObjectName(QStringLiteral("MovetoGroup1"));
}

void TQuillboxMF::createTray()
{
    // The tray icon's context menu.
    pm2 = new QMenu(this);
    pm2->setObjectName(QStringLiteral("pm2"));
    QAction *show = pm2->addAction(QStringLiteral("Show Window"));
    show->setObjectName(QStringLiteral("ShowWindow1"));
    // Bold marks Show Window as the main tray entry.
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    connect(show, &QAction::triggered, this, &TQuillboxMF::ShowWindow1Click);
    pm2->addSeparator();
    QAction *add = pm2->addAction(QStringLiteral("Add Note"));
    add->setObjectName(QStringLiteral("AddNote2"));
    connect(add, &QAction::triggered, this, &TQuillboxMF::AddNote2Click);
    QAction *clip = pm2->addAction(QStringLiteral("Add from Clipboard"));
    clip->setObjectName(QStringLiteral("AddfromClipboardd1"));
    connect(clip, &QAction::triggered, this, &TQuillboxMF::AddfromClipboardd1Click);
    pm2->addSeparator();
    QAction *exit = pm2->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("Exit2"));
    connect(exit, &QAction::triggered, this, &TQuillboxMF::ExitProgram);

    // Always created, but shown only while the window is hidden to the tray.
    trycn1 = new QSystemTrayIcon(this);
    trycn1->setObjectName(QStringLiteral("trycn1"));
    // Uses the application's window icon, or a themed icon when there is none.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = themedIcon("accessories-text-editor", QStyle::SP_FileDialogDetailedView);
    trycn1->setIcon(icon);
    trycn1->setContextMenu(pm2);
    connect(trycn1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click restores the window; the context click opens pm2 through the tray
        // icon itself.
        if (reason == QSystemTrayIcon::Trigger)
            trycn1Click();
    });
}

// The creation steps, in order; a failing step shows its error and skips the
// steps after it, and the window still opens.
void TQuillboxMF::FormCreate()
{
    // ReadSettings loads ActiveGroup before CheckDefault may reset it; FillGroupMenu loads the
    // group list that FillTListView and EnsureGroupFolders need.
    run([this] {
        ReadSettings();
        CheckDefault();
        FillGroupMenu();
        FillTListView(false);
        EnsureGroupFolders();
    });
}

void TQuillboxMF::showAtStart()
{
    // Centring happens only when ReadSettings set no remembered position. Example: an available
    // area of 1920x1040 at the origin and a 984x641 window put the top-left at (959-492, 519-320)
    // = (467, 199).
    if (m_centre) {
        const QRect desktop = screen()->availableGeometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    if (m_startMaximized)
        showMaximized();
    else
        show();
    // Remembered sizes are outer sizes: take the frame off once it is known.
    if (m_wantedOuterSize.isValid()) {
        // Deferred so the window manager frame is known after showing; an outer size of 1000x700
        // with a 16x39 frame becomes a 984x661 window. Skipped when maximized or when no frame is
        // known, and done only once.
        QTimer::singleShot(0, this, [this] {
            const QSize frame = frameGeometry().size() - geometry().size();
            if (!isMaximized() && !frame.isEmpty())
                resize(m_wantedOuterSize - frame);
            m_wantedOuterSize = QSize();
        });
    }
}

// --- settings ------------------------------------------------------------------------------

void TQuillboxMF::ReadSettings()
{
    // readPreferences fills m_state.prefs before any of its flags are read below.
    const IniFile ini(m_state.settingsPath);
    readPreferences(ini, m_state.prefs);
    const Preferences &p = m_state.prefs;
    if (p.RememberMWS) {
        // The current outer size is the default when the file holds no size.
        const QSize outer = frameGeometry().size();
        const int h = ini.readInteger(SectionGeneral, u"MHeight", outer.height());
        const int w = ini.readInteger(SectionGeneral, u"MWidth", outer.width());
        // The width is raised to the minimum, e.g. 500 becomes 700; the height is taken as read.
        m_wantedOuterSize = QSize(std::max(w, MinimumWidth), h);
        // Before showing, the frame may not be known yet, so showAtStart repeats this correction.
        resize(m_wantedOuterSize - (frameGeometry().size() - geometry().size()));
        m_startMaximized = ini.readBool(SectionGeneral, u"WindowState", false);
    }
    if (p.RememberMWP) {
        const int top = ini.readInteger(SectionGeneral, u"MTop", 0);
        const int left = ini.readInteger(SectionGeneral, u"MLeft", 0);
        move(left, top);
        // A remembered position turns off the centring in showAtStart.
        m_centre = false;
    } else {
        m_centre = true;
    }
}

void TQuillboxMF::WriteSettings()
{
    // General preferences, geometry, maximized state and editor preferences all go into one file,
    // written by save() at the end.
    IniFile ini(m_state.settingsPath);
    writeGeneralPreferences(ini, m_state.prefs);
    QRect outer = frameGeometry();
    // While minimized on the taskbar the frame geometry may not reflect the normal window, so the
    // outer rectangle is rebuilt from normalGeometry plus the current frame margins.
    if (isMinimized() && !m_inTray) {
        const QMargins frame(geometry().left() - outer.left(), geometry().top() - outer.top(),
                             outer.right() - geometry().right(), outer.bottom() - geometry().bottom());
        outer = normalGeometry().marginsAdded(frame);
    }
    ini.writeInteger(SectionGeneral, QStringLiteral("MTop"), outer.top());
    ini.writeInteger(SectionGeneral, QStringLiteral("MLeft"), outer.left());
    ini.writeInteger(SectionGeneral, QStringLiteral("MHeight"), outer.height());
    ini.writeInteger(SectionGeneral, QStringLiteral("MWidth"), outer.width());
    // Hidden or minimized, isMaximized no longer tells how the window looked; WasMaximized, kept
    // by FormResize, holds that.
    const bool away = m_inTray || isMinimized();
    ini.writeBool(SectionGeneral, QStringLiteral("WindowState"), away ? m_state.WasMaximized : isMaximized());
    writeEditorPreferences(ini, m_state.prefs);
    ini.save();
}

// --- store ---------------------------------------------------------------------------------

void TQuillboxMF::CheckDefault()
{
    // When the store's check reports true, the first group becomes the active one.
    if (m_state.store().CheckDefault())
        m_state.prefs.ActiveGroup = 0;
}

void TQuillboxMF::EnsureGroupFolders()
{
    m_state.store().EnsureGroupFolders(m_state.Groups);
}

// --- note list and search ----------------------------------------------------------------

void TQuillboxMF::FillTListView(bool IgnoreSearchActive)
{
    // The active group's note index is reread from the store on every fill.
    m_state.GroupNotes = m_state.store().ReadNoteIndex(m_state.activeGroupName());
    // Without an active search the table shows the default list, the same one an empty search box
    // sets.
    if (!m_state.SearchActive)
        m_state.ShownNotes = ShownList{};
    if (IgnoreSearchActive) {
        // Clearing the box fires textChanged only when text was there, and btn12Change then ends
        // the search.
        btn12->setText(QString()); // runs the search when the box held text
        m_state.ShownNotes = ShownList{};
    }
    m_model->refresh();
    HandleComponentsWidth();
}

void TQuillboxMF::btn12Change(const QString &text)
{
    // An empty box ends the search and shows the default list.
    if (text.isEmpty()) {
        m_state.ShownNotes = ShownList{};
        m_state.SearchActive = false;
    } else {
        // Hits are positions in GroupNotes. An empty hit list still replaces the shown list;
        // SearchActive is only set here for a non-empty result.
        ShownList hits{false, searchTitles(m_state.GroupNotes, text)};
        if (!hits.hits.empty())
            m_state.SearchActive = true;
        m_state.ShownNotes = std::move(hits);
    }
    updateSearchIcon();
    m_model->refresh();
    HandleComponentsWidth();
}

void TQuillboxMF::btn12RightButtonClick()
{
    // The cleared text fires btn12Change, which restores the list.
    btn12->setText(QString());
    updateSearchIcon();
}

void TQuillboxMF::updateSearchIcon()
{
    // A magnifier while empty, a clear icon once there is text.
    m_searchButton->setIcon(btn12->text().isEmpty() ? m_searchIcon : m_clearIcon);
}

void TQuillboxMF::HandleComponentsWidth()
{
    // Example: a table 880 wide, column 0 at 100, 4 pixels of margin and a 16 pixel scroll bar
    // give column 1 a width of 760; a narrower table clamps to 0.
    int w = lv1->width() - lv1->columnWidth(0) - 4;
    if (lv1->verticalScrollBar()->isVisible())
        w -= lv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lv1);
    lv1->setColumnWidth(1, std::max(w, 0));
}

std::vector<int> TQuillboxMF::selectedRows() const
{
    // A row can appear in several ranges; sorting and removing duplicates gives each row once, top
    // row first.
    std::vector<int> rows;
    const QItemSelection selection = lv1->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Maps positions in GroupNotes to display numbers: for the whole list position+1; for a search,
// the 1-based place of the position in the ascending hits, e.g. hits [2,5,9] and position 5 give
// number 2. Positions that are not shown are skipped.
void TQuillboxMF::selectPositions(const std::vector<qsizetype> &positions)
{
    QItemSelection selection;
    const ShownList &shown = m_state.ShownNotes;
    for (const qsizetype p : positions) {
        qsizetype number = -1;
        if (shown.whole) {
            number = p + 1;
        } else {
            const auto it = std::lower_bound(shown.hits.begin(), shown.hits.end(), quint32(p));
            if (it != shown.hits.end() && *it == quint32(p))
                number = (it - shown.hits.begin()) + 1;
        }
        if (number < 1)
            continue;
        const int row = m_model->rowOfDisplayNumber(int(number));
        // Selects both columns so the whole row is marked.
        selection.select(m_model->index(row, 0), m_model->index(row, 1));
    }
    // Replaces the old selection; no positions means nothing stays selected.
    lv1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// --- groups --------------------------------------------------------------------------------

void TQuillboxMF::FillGroupMenu()
{
    // The group list is reread from the store, so menus follow the group index on disk.
    m_state.Groups = m_state.store().ReadGroupIndex();
    // An active group outside the list (a hand-edited settings file, or a
    // group index that lost lines) falls back to the first group.
    if (!m_state.hasActiveGroup())
        m_state.prefs.ActiveGroup = 0;
    // clear() removes the old items along with their connections.
    pm1->clear();
    for (int i = 0; i < m_state.Groups.size(); ++i) {
        QAction *a = pm1->addAction(menuCaption(m_state.Groups[i]));
        a->setCheckable(true);
        a->setChecked(i == m_state.prefs.ActiveGroup);
        // The index is captured, so the menu must be refilled whenever the group list changes.
        connect(a, &QAction::triggered, this, [this, i] { run([this, i] { GroupItemClick(i); }); });
    }
    updateStatusLine();
}

void TQuillboxMF::updateStatusLine()
{
    const int count = int(m_state.Groups.size());
    // Example: groups [default, Work] with the second active give "  WORK [2/2]"; with no valid
    // active group, "  [0/2]".
    const QString name = m_state.hasActiveGroup() ? QLocale::system().toUpper(m_state.Groups[m_state.prefs.ActiveGroup])
                                                  : QString();
    pnl3->setText(QStringLiteral("  %1 [%2/%3]").arg(name).arg(m_state.hasActiveGroup() ? m_state.prefs.ActiveGroup + 1 : 0).arg(count));
}

void TQuillboxMF::GroupItemClick(int position)
{
    const QList<QAction *> items = pm1->actions();
    // Items match groups by index, as FillGroupMenu built them.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == position);
    m_state.prefs.ActiveGroup = position;
    updateStatusLine();
    // true clears the search box, since old hits are positions in the previous group.
    FillTListView(true);
}

void TQuillboxMF::AddGroup()
{
    // Nothing entered, or only blanks and control characters, adds nothing.
    const QString name = trimControl(m_prompter.inputBox(this, QStringLiteral("Group+"),
                                                         QStringLiteral("Enter group name."), QString()));
    if (name.isEmpty())
        return;
    // groupNameProblem returns an empty string for an acceptable name, otherwise the message to
    // show.
    if (const QString problem = groupNameProblem(name); !problem.isEmpty()) {
        m_prompter.information(this, problem, QStringLiteral("Info"));
        return;
    }
    // "Work" and "WORK" count as the same name.
    const QString lowered = lowerAscii(name);
    for (const QString &g : m_state.Groups) {
        if (lowerAscii(g) == lowered) {
            m_prompter.information(this, QStringLiteral("Group with same name already exists."), QStringLiteral("Info"));
            return;
        }
    }
    // Snapshot for putting the list back if the folders or index cannot be written.
    const GArray before = m_state.Groups;
    const int activeBefore = m_state.prefs.ActiveGroup;
    m_state.Groups.append(name);
    // The new group becomes the active one.
    m_state.prefs.ActiveGroup = int(m_state.Groups.size()) - 1;
    try {
        EnsureGroupFolders();
        m_state.store().WriteGroupIndex(m_state.Groups);
    } catch (...) {
        // The group index stayed as it was: so do the groups in memory.
        m_state.Groups = before;
        m_state.prefs.ActiveGroup = activeBefore;
        throw;
    }
    FillGroupMenu();
    // The active group changed, so a running search is cleared.
    FillTListView(m_state.SearchActive);
}

void TQuillboxMF::RemoveGroup()
{
    // Lowered before trimming and compared with lowered names; "default" in any ASCII case is
    // never removed.
    const QString wanted = trimControl(lowerAscii(m_prompter.inputBox(this, QStringLiteral("Group-"),
                                                                      QStringLiteral("Enter group name."), QString())));
    if (wanted.isEmpty() || wanted == u"default")
        return;
    const QString activeBefore = m_state.hasActiveGroup() ? m_state.activeGroupName() : QString();
    const Store store = m_state.store();
    for (int i = 0; i < m_state.Groups.size(); ++i) {
        const QString name = m_state.Groups[i];
        if (lowerAscii(name) != wanted)
            continue;
        // Answering No skips this match and keeps looking.
        if (m_prompter.question(this, QStringLiteral("Do you really want to \n delete entered group.?"),
                                QStringLiteral("Confirm"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            continue;
        const QString folder = store.groupFolder(name);
        const QString native = nativePath(folder);
        // Checked before any deletion; the thrown FsError is reported by run and nothing changes.
        if (!store.isInsideStore(folder) || !groupNameProblem(name).isEmpty())
            throw FsError(QStringLiteral("The group \"%1\" does not name a folder inside the store; "
                                         "nothing was deleted.").arg(name));
        if (!QFileInfo(native).isDir())
            throw FsError(QStringLiteral("The folder \"%1\" does not exist.")
                              .arg(QDir::toNativeSeparators(QFileInfo(native).absoluteFilePath())));
        QDir(native).removeRecursively(); // what cannot be removed stays, silently
        m_state.Groups.removeAt(i);
        // Keeps the index in range when the last group was removed, e.g. groups [a,b,c] with c
        // active and c removed leave index 1. After other removals the index may name another
        // group, which activeChanged detects by name.
        if (m_state.prefs.ActiveGroup == m_state.Groups.size())
            --m_state.prefs.ActiveGroup;
        store.WriteGroupIndex(m_state.Groups);
        FillGroupMenu();
        const bool activeChanged = !m_state.hasActiveGroup() || m_state.activeGroupName() != activeBefore;
        // The list is always reread; the search is cleared only when the active group changed.
        FillTListView(m_state.SearchActive && activeChanged);
        // Only the first confirmed group is removed.
        break;
    }
}

// --- note commands --------------------------------------------------------------------------

void TQuillboxMF::openEditor(TForm2 &editor)
{
    // Form2 points at the editor only while it runs; the guard clears it even when exec exits by
    // an exception, so tray clicks and ExitProgram never reach a dialog that is gone.
    Form2 = &editor;
    const auto forget = qScopeGuard([this] { Form2 = nullptr; });
    editor.exec();
}

void TQuillboxMF::AddNotes()
{
    // The editor lives on the stack and runs modally.
    TForm2 editor(m_state, m_prompter, *this);
    openEditor(editor);
}

void TQuillboxMF::ViewNote()
{
    // Viewing needs exactly one selected row.
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    TForm2 editor(m_state, m_prompter, *this);
    // The flag is cleared by the guard however this method ends.
    m_state.EditingExisting = true;
    const auto done = qScopeGuard([this] { m_state.EditingExisting = false; });
    const int row = rows.front();
    // Row to display number to GroupNotes position; the position's id names the note file.
    const int number = m_model->displayNumber(row);
    // The title comes from the table's second column.
    editor.edt1->setText(m_model->index(row, 1).data().toString());
    m_state.SelectedNumber = number;
    const qsizetype pos = m_state.ShownNotes.positionOf(number);
    const Store store = m_state.store();
    const QString path = store.notePath(m_state.activeGroupName(), m_state.GroupNotes.id(pos).toString());
    editor.RichEdit1->setPlainText(store.ReadNoteFile(path));
    openEditor(editor);
}

namespace {

// The hits that remain after the given group positions were removed, each
// moved down by the number of removed positions below it.
std::vector<quint32> remainingHits(const std::vector<quint32> &hits, const std::vector<qsizetype> &removedAscending)
{
    // Both lists must be ascending. Example: hits [1,4,7] with removed [2,4]: 1 stays 1, 4 is
    // dropped, 7 becomes 5, giving [1,5].
    std::vector<quint32> out;
    out.reserve(hits.size());
    size_t below = 0;
    for (const quint32 h : hits) {
        while (below < removedAscending.size() && removedAscending[below] < qsizetype(h))
            ++below;
        if (below < removedAscending.size() && removedAscending[below] == qsizetype(h))
            continue;
        out.push_back(quint32(h - below));
    }
    return out;
}

// Where a kept position lands after the removals.
std::vector<qsizetype> shiftedPositions(const std::vector<qsizetype> &kept, const std::vector<qsizetype> &removedAscending)
{
    // Counts removed positions below each kept one by binary search; kept [5] with removed [1,3]
    // gives [3].
    std::vector<qsizetype> out;
    for (const qsizetype p : kept) {
        const auto below = std::lower_bound(removedAscending.begin(), removedAscending.end(), p) - removedAscending.begin();
        out.push_back(p - below);
    }
    return out;
}

} // namespace

void TQuillboxMF::DeleteNote()
{
    // Nothing selected means nothing to ask about.
    if (!lv1->selectionModel()->hasSelection())
        return;
    if (m_prompter.question(this, QStringLiteral("Do you Really want to \n delete selected note(s)?"),
                            QStringLiteral("Confirm"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QString group = m_state.activeGroupName();
    const Store store = m_state.store();
    std::vector<qsizetype> removed, failed;
    for (const RowNote &note : selectedNotes(group)) { // from the top row down
        // SelectedNumber follows the note being handled.
        m_state.SelectedNumber = note.number;
        (QFile::remove(nativePath(note.path)) ? removed : failed).push_back(note.position);
    }
    std::reverse(removed.begin(), removed.end());
    m_state.GroupNotes.removePositions(removed);
    // The index is rewritten even when no file could be removed.
    store.WriteNoteIndex(group, m_state.GroupNotes);
    showRemaining(removed, failed);
}

void TQuillboxMF::pm3Popup()
{
    // View is offered only for exactly one selected row.
    m_viewAction->setEnabled(selectedRows().size() == 1);
    MovetoGroup1->clear();
    const QString active = m_state.hasActiveGroup() ? m_state.activeGroupName() : QString();
    for (int i = 0; i < m_state.Groups.size(); ++i) {
        QAction *a = MovetoGroup1->addAction(menuCaption(m_state.Groups[i]));
        a->setData(i);
        // The active group is shown but disabled as a target, compared by name.
        a->setEnabled(m_state.Groups[i] != active);
        connect(a, &QAction::triggered, this, [this, i] { run([this, i] { MoveToGroupItemClick(i); }); });
    }
}

void TQuillboxMF::MoveToGroupItemClick(int target)
{
    // Also guards against an index left over from a menu built before the groups changed.
    if (!lv1->selectionModel()->hasSelection() || target < 0 || target >= m_state.Groups.size())
        return;
    const QString source = m_state.activeGroupName();
    const QString targetGroup = m_state.Groups[target];
    const Store store = m_state.store();
    // The target's note index, extended in memory and written once at the end.
    NArray T = store.ReadNoteIndex(targetGroup);
    // Refused before any file moves: a target whose last id is no number,
    // or a selected note whose id is no note id.
    QString nextId = NextNoteId(T);
    const std::vector<RowNote> notes = selectedNotes(source);
    // Ids that the target's index already names are never overwritten, also
    // when a hand-edited index does not keep its largest id last.
    std::unordered_set<QString> taken;
    for (qsizetype i = 0; i < T.size(); ++i)
        taken.insert(T.id(i).toString());

    std::vector<qsizetype> removed, failed;
    for (const RowNote &note : notes) { // from the top row down
        m_state.SelectedNumber = note.number;
        // Skips ids already in use, e.g. with "5" and "6" taken, "5" becomes "7".
        while (taken.count(nextId))
            nextId = QString::number(nextId.toLongLong() + 1);
        // A note whose file could not be moved stays in the source index and is reselected.
        if (!MoveNoteFile(note.path, store.notePath(targetGroup, nextId), false)) {
            failed.push_back(note.position);
            continue;
        }
        // The title is copied from the source index.
        T.append(nextId, m_state.GroupNotes.title(note.position));
        taken.insert(nextId);
        // The next id is taken again from the grown target index.
        nextId = NextNoteId(T);
        removed.push_back(note.position);
    }
    std::reverse(removed.begin(), removed.end());
    m_state.GroupNotes.removePositions(removed);
    // The target first: should the second write fail, the moved notes are
    // still listed somewhere.
    store.WriteNoteIndex(targetGroup, T);
    store.WriteNoteIndex(source, m_state.GroupNotes);
    showRemaining(removed, failed);
}

// Builds, in row order, each selected note's display number, its GroupNotes position and the path
// of its file in the given group.
std::vector<TQuillboxMF::RowNote> TQuillboxMF::selectedNotes(const QString &group) const
{
    const Store store = m_state.store();
    std::vector<RowNote> notes;
    for (const int row : selectedRows()) {
        RowNote note;
        note.number = m_model->displayNumber(row);
        note.position = m_state.ShownNotes.positionOf(note.number);
        note.path = store.notePath(group, m_state.GroupNotes.id(note.position).toString());
        notes.push_back(std::move(note));
    }
    return notes;
}

void TQuillboxMF::showRemaining(const std::vector<qsizetype> &removedAscending, const std::vector<qsizetype> &failed)
{
    // A whole list needs no fixing; a search keeps its hits, renumbered for the removed positions.
    if (!m_state.ShownNotes.whole)
        m_state.ShownNotes.hits = remainingHits(m_state.ShownNotes.hits, removedAscending);
    // false keeps an active search and its fixed hits.
    FillTListView(false);
    // Reselects the notes whose files stayed, at their positions after the removals.
    selectPositions(shiftedPositions(failed, removedAscending));
}

// --- About -----------------------------------------------------------------------------------

void TQuillboxMF::showAbout()
{
    // The maker and the icon credit come from build-time macros.
    const QString text = QStringLiteral("Quillbox by %1, 2020\nVersion Info: 1.3 Release 1\nBuild Date: 02-10-2020\n"
                                        "Graphics by: %2")
                             .arg(QStringLiteral(QUILLBOX_MAKER), QStringLiteral(QUILLBOX_ICONS_URL));
    m_prompter.information(this, text, QStringLiteral("About Quillbox"));
}

// --- window state and tray -------------------------------------------------------------------

void TQuillboxMF::ExitProgram()
{
    // A failed settings write cancels the exit.
    if (!run([this] { WriteSettings(); }))
        return;
    // An open editor's loop ends here, without its close handling: hiding a
    // modal dialog ends its loop and asks nothing.
    if (Form2)
        Form2->hide();
    // The owner of this signal ends the program.
    emit endProgram();
}

void TQuillboxMF::closeEvent(QCloseEvent *e)
{
    // FormClose: the settings first, on every close.
    if (!run([this] { WriteSettings(); })) {
        e->ignore();
        return;
    }
    // With hide-to-tray on and a tray available, closing hides the window and shows the tray icon;
    // the settings were still written.
    if (m_state.prefs.MinimizeST && m_trayAvailable) {
        e->ignore();
        hide();
        m_inTray = true;
        trycn1->show();
        return;
    }
    e->accept();
    emit endProgram();
}

void TQuillboxMF::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Minimize and maximize arrive as state changes, not resizes, so they need FormResize too.
    if (e->type() == QEvent::WindowStateChange)
        FormResize();
}

void TQuillboxMF::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TQuillboxMF::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Focus goes to the table so its keys work at once.
    lv1->setFocus();
}

void TQuillboxMF::FormResize()
{
    HandleComponentsWidth();
    // Minimizing leaves WasMaximized as it was, so a restore knows the earlier state.
    if (isMaximized())
        m_state.WasMaximized = true;
    else if (!isMinimized())
        m_state.WasMaximized = false;
    // Minimizing with a tray sends the window to the tray; the hide is deferred until the state
    // change is done and skipped if the window was restored meanwhile.
    if (isMinimized() && m_trayAvailable && !m_inTray && isVisible()) {
        m_inTray = true;
        trycn1->show();
        QTimer::singleShot(0, this, [this] {
            if (m_inTray)
                hide();
        });
    }
}

void TQuillboxMF::restoreFromTray()
{
    trycn1->hide();
    m_inTray = false;
    if (m_state.WasMaximized)
        showMaximized();
    else
        showNormal();
    // An open modal dialog, such as the editor, is brought forward instead of the main window.
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    front->raise();
    front->activateWindow();
}

void TQuillboxMF::WMApp()
{
    // Reacts the same way as a click on the tray icon.
    trycn1Click();
}

void TQuillboxMF::trycn1Click()
{
    // While the editor is up, a click only brings the editor forward.
    if (m_state.EditorShowing) {
        if (Form2) {
            Form2->raise();
            Form2->activateWindow();
        }
        return;
    }
    restoreFromTray();
}

void TQuillboxMF::ShowWindow1Click()
{
    // Show Window does nothing while the editor is up.
    if (m_state.EditorShowing)
        return;
    restoreFromTray();
}

void TQuillboxMF::AddNote2Click()
{
    if (m_state.EditorShowing)
        return;
    // The main window stays disabled while a note is added from the tray; the guard enables it
    // again even when the command fails.
    setEnabled(false);
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    run([this] { AddNotes(); });
}

void TQuillboxMF::AddfromClipboardd1Click()
{
    if (m_state.EditorShowing)
        return;
    setEnabled(false);
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    // The flag is set before the editor is built so it can start from the clipboard text.
    m_state.FromClipboard = true;
    run([this] { AddNotes(); });
}

} // namespace qb
