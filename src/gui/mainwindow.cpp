// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "accesskeys.h"
#include "appicon.h"
#include "designscale.h"
#include "fileaccess.h"
#include "inifile.h"
#include "listselection.h"
#include "noteeditor.h"
#include "notelistmodel.h"
#include "notetable.h"
#include "preferencesdialog.h"
#include "prompter.h"
#include "storewatcher.h"
#include "textdirection.h"
#include "textsearchcontrol.h"
#include "trayicon.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace qb {

namespace {

constexpr int MinimumWidth = 700; // the outer width
// How long the start waits for the window manager to tell the window's frame.
constexpr int FrameWaitMs = 3000;
constexpr int FirstColumnWidth = 100;

// The icon theme's icon of that name, else Qt's standard icon; *fromTheme
// tells which.
QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, bool *fromTheme = nullptr)
{
    const QString themeName = QString::fromLatin1(name);
    const bool themed = QIcon::hasThemeIcon(themeName);
    if (fromTheme)
        *fromTheme = themed;
    return themed ? QIcon::fromTheme(themeName) : QApplication::style()->standardIcon(fallback);
}

// A menu shows "&" as an access key marker: double it to show the name as typed.
QString menuCaption(const QString &name)
{
    QString caption = name;
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

} // namespace

MainWindow::MainWindow(QString settingsPath, Prompter &prompter, QWidget *parent)
    : MainWindow(Locations{false, std::move(settingsPath), QString()}, prompter, parent)
{
}

MainWindow::MainWindow(Locations locations, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_locations(std::move(locations)), m_prompter(prompter),
      m_drafts(draftsFolder(m_locations)), m_frame(this)
{
    setObjectName(QStringLiteral("QuillboxMF"));
    setWindowTitle(QStringLiteral("Quillbox v1.3"));
    m_storeWatcher = new StoreWatcher(this);
    connect(m_storeWatcher, &StoreWatcher::changed, this, &MainWindow::followStore);
    // The notes of the active group are read on another core while the
    // window is built.
    bool opened = guarded(m_prompter, this, [this] { openStore(); });
    createLayout();
    createActions();
    createTray();
    resize(984, 641);
    setMinimumWidth(MinimumWidth);
    applyStoredGeometry();
    if (opened)
        opened = guarded(m_prompter, this, [this] { m_textSearch->readOptions(m_locations.settingsPath); });
    if (opened)
        showStore();
}

MainWindow::~MainWindow()
{
    if (m_leftoverSearch) {
        m_leftoverSearch->requestInterruption();
        m_leftoverSearch->wait();
    }
    // The window's end is the run's clean end: every write of the store is
    // done. A clean-up that did not finish keeps the mark open.
    m_notebook.confirmWritten();
    m_runMark.close();
}

template <class F>
bool MainWindow::run(F &&command)
{
    m_searchBox->searchNow(); // a command acts on the list of the text shown
    return guarded(m_prompter, this, std::forward<F>(command));
}

void MainWindow::createLayout()
{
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
    // The button Qt shows when the buttons do not fit (a large font).
    if (auto *more = tlb1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More commands"));
    top->addWidget(tlb1);
    top->addStretch(1);
    m_searchBox = new SearchBox(pnl1);
    m_searchBox->setObjectName(QStringLiteral("btn12"));
    m_searchBox->setAccessibleName(tr("Search"));
    m_searchBox->setAccessibleDescription(tr("Shows only the notes that hold the text typed here"));
    m_searchBox->setFixedSize(QSize(224, 25) * designScale(m_searchBox));
    top->addWidget(m_searchBox, 0, Qt::AlignVCenter);
    column->addWidget(pnl1);

    auto *pnl2 = new QWidget(central);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    auto *middle = new QVBoxLayout(pnl2);
    middle->setContentsMargins(3, 3, 3, 3);
    m_noteTable = new NoteTable(pnl2);
    m_noteTable->setObjectName(QStringLiteral("lv1"));
    m_noteTable->setAccessibleName(tr("Notes"));
    m_noteTable->setAccessibleDescription(tr("The notes of the group, by number and title"));
    m_noteTable->setItemDelegateForColumn(1, new OwnDirectionDelegate(m_noteTable));
    // Hidden before the model comes: hidden headers are never asked for
    // their size.
    m_noteTable->horizontalHeader()->hide();
    m_noteTable->verticalHeader()->hide();
    m_model = new NoteListModel(m_notebook, this);
    m_noteTable->setModel(m_model);
    m_selection = new ListSelection(m_notebook, m_model, m_noteTable, this);
    m_noteTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_noteTable->verticalHeader()->setDefaultSectionSize(m_noteTable->fontMetrics().height() + 6);
    m_noteTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_noteTable->setShowGrid(false);
    m_noteTable->setWordWrap(false);
    m_noteTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_noteTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_noteTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_noteTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noteTable->setColumnWidth(0, FirstColumnWidth);
    middle->addWidget(m_noteTable);
    column->addWidget(pnl2, 1);

    m_statusLine = new QLabel(central);
    m_statusLine->setObjectName(QStringLiteral("pnl3"));
    m_statusLine->setFixedHeight(qRound(25 * designScale(m_statusLine)));
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_statusLine);
    setCentralWidget(central);

    // What the search box looks in, beside it; the progress of reading the
    // notes' text at the right of the status line.
    m_textSearch = new TextSearchControl(m_notebook, pnl1, m_statusLine);
    top->addWidget(m_textSearch->button(), 0, Qt::AlignVCenter);
    auto *statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(0, 0, 8, 0);
    statusRow->addStretch(1);
    statusRow->addWidget(m_textSearch->progressLabel());
    connect(m_textSearch, &TextSearchControl::optionsChanged, this, [this] {
        run([this] { m_textSearch->writeOptions(m_locations.settingsPath); });
        searchTextChanged(m_searchBox->text());
    });
    connect(m_textSearch, &TextSearchControl::textReady, this, [this] {
        if (!m_searchBox->text().isEmpty())
            searchTextChanged(m_searchBox->text());
    });
    connect(m_storeWatcher, &StoreWatcher::changed, m_textSearch, &TextSearchControl::checkFolder);

    m_searchIcon = themedIcon("edit-find", QStyle::SP_FileDialogContentsView);
    m_clearIcon = themedIcon("edit-clear", QStyle::SP_LineEditClearButton);
    m_searchButton = m_searchBox->addAction(m_searchIcon, QLineEdit::TrailingPosition);
    m_searchButton->setObjectName(QStringLiteral("btn12RightButton"));
    for (QObject *shown : m_searchButton->associatedObjects())
        if (auto *b = qobject_cast<QToolButton *>(shown))
            b->setAccessibleName(tr("Clear the search"));
    updateSearchIcon();
    connect(m_searchBox, &SearchBox::searchRequested, this, &MainWindow::searchTextChanged);
    connect(m_searchButton, &QAction::triggered, this, &MainWindow::clearSearch);

    connect(m_noteTable, &NoteTable::deletePressed, this, [this] { run([this] { deleteSelectedNotes(); }); });
    connect(m_noteTable, &NoteTable::viewPressed, this, [this] { run([this] { viewNote(); }); });
    connect(m_noteTable, &NoteTable::rightPressed, this, &MainWindow::showListMenu);
    connect(m_noteTable, &NoteTable::menuKeyPressed, this, &MainWindow::showListMenu);
    connect(m_noteTable->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitTitleColumn(); });
    connect(m_noteTable, &NoteTable::resized, this, [this] { fitTitleColumn(); });
}

void MainWindow::createActions()
{
    auto command = [this](QAction *a, auto member) {
        connect(a, &QAction::triggered, this, [this, member] { run([this, member] { (this->*member)(); }); });
    };
    auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction *addNote = item(file, "Addnote1", tr("Add note"));
    addNote->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    command(addNote, &MainWindow::addNote);
    QAction *viewNote = item(file, "Viewnote1", tr("View note"));
    viewNote->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    command(viewNote, &MainWindow::viewNoteOrTopHit);
    QAction *deleteNote = item(file, "Deletenote1", tr("Delete note"));
    deleteNote->setShortcut(QKeySequence(Qt::Key_Delete));
    command(deleteNote, &MainWindow::deleteSelectedNotes);
    // Ctrl+Z is the list's alone: the search box keeps it for its own text.
    m_undoDeleteAction = item(file, "UndoDelete1", tr("Undo Delete"));
    m_undoDeleteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoDeleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_undoDeleteAction->setEnabled(false);
    m_noteTable->addAction(m_undoDeleteAction);
    command(m_undoDeleteAction, &MainWindow::undoDelete);
    file->addSeparator();
    command(item(file, "Addanewgroup1", tr("Add new group")), &MainWindow::addGroup);
    command(item(file, "Removegroup1", tr("Remove group")), &MainWindow::removeGroup);
    file->addSeparator();
    QAction *exit = item(file, "Exit1", tr("E&xit"));
    connect(exit, &QAction::triggered, this, &MainWindow::exitProgram);

    // The groups again, for the keyboard: the toolbar's buttons take no
    // focus. The same items as the toolbar's menu (rebuildGroupMenu), and
    // the steps to the next and the previous group.
    m_groupBarMenu = menuBar()->addMenu(tr("&Groups"));
    m_groupBarMenu->setObjectName(QStringLiteral("Groups1"));
    m_groupStepsSeparator = m_groupBarMenu->addSeparator();
    QAction *nextGroup = item(m_groupBarMenu, "NextGroup1", tr("&Next Group"));
    nextGroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    connect(nextGroup, &QAction::triggered, this, [this] { run([this] { stepGroup(1); }); });
    QAction *previousGroup = item(m_groupBarMenu, "PreviousGroup1", tr("&Previous Group"));
    previousGroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    connect(previousGroup, &QAction::triggered, this, [this] { run([this] { stepGroup(-1); }); });

    // Ctrl+F and Ctrl+L, as in browsers and file managers: to the search
    // box, its text selected.
    auto *focusSearch = new QAction(this);
    focusSearch->setObjectName(QStringLiteral("FocusSearch1"));
    focusSearch->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_L)});
    focusSearch->setShortcutContext(Qt::WindowShortcut);
    addAction(focusSearch);
    connect(focusSearch, &QAction::triggered, this, [this] {
        m_searchBox->setFocus(Qt::ShortcutFocusReason);
        m_searchBox->selectAll();
    });

    QMenu *settings = menuBar()->addMenu(tr("&Settings"));
    settings->setObjectName(QStringLiteral("Settings1"));
    connect(item(settings, "Preferences1", tr("Preferences")), &QAction::triggered, this,
            &MainWindow::showPreferences);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(item(help, "GithubPage1", tr("Github Page")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral(QUILLBOX_HOME_URL))); });
    connect(item(help, "ReportBug1", tr("Report Bug")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral(QUILLBOX_ISSUES_URL))); });
    connect(item(help, "AboutQuillbox1", tr("About Quillbox")), &QAction::triggered, this,
            &MainWindow::showAbout);
    for (QMenu *menu : {file, settings, help})
        assignAccessKeys(menu);

    // The toolbar: the desktop's icon theme, Qt's standard icons where it has none.
    auto *tlb1 = findChild<QToolBar *>(QStringLiteral("tlb1"));
    auto button = [this, tlb1](const char *name, const QString &caption, const char *iconName,
                               QStyle::StandardPixmap fallback) {
        bool themed = false;
        QAction *a = tlb1->addAction(themedIcon(iconName, fallback, &themed), caption);
        (themed ? m_themeIconsShown : m_standardIconsShown) = true;
        a->setObjectName(QString::fromLatin1(name));
        if (QWidget *w = tlb1->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        return a;
    };
    command(button("btn1", tr("Add"), "document-new", QStyle::SP_FileIcon),
            &MainWindow::addNote);
    tlb1->addSeparator();
    command(button("btn7", tr("View"), "document-open", QStyle::SP_DialogOpenButton),
            &MainWindow::viewNote);
    tlb1->addSeparator();
    command(button("btn3", tr("Delete"), "edit-delete", QStyle::SP_TrashIcon),
            &MainWindow::deleteSelectedNotes);
    tlb1->addSeparator();
    m_groupMenu = new QMenu(this);
    m_groupMenu->setObjectName(QStringLiteral("pm1"));
    QAction *groups = button("btn5", tr("Groups"), "folder", QStyle::SP_DirIcon);
    groups->setMenu(m_groupMenu);
    if (auto *tb = qobject_cast<QToolButton *>(tlb1->widgetForAction(groups)))
        tb->setPopupMode(QToolButton::InstantPopup);
    tlb1->addSeparator();
    command(button("btn9", tr("+Group"), "folder-new", QStyle::SP_FileDialogNewFolder),
            &MainWindow::addGroup);
    tlb1->addSeparator();
    command(button("btn11", tr("-Group"), "list-remove", QStyle::SP_DialogDiscardButton),
            &MainWindow::removeGroup);
    tlb1->addSeparator();
    connect(button("btn14", tr("Quit"), "application-exit", QStyle::SP_DialogCloseButton),
            &QAction::triggered, this, &MainWindow::exitProgram);

    // The list menu. Enter and Del act through the File menu; shown here only.
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("pm3"));
    m_viewAction = m_listMenu->addAction(tr("View\tEnter"));
    m_viewAction->setObjectName(QStringLiteral("View1"));
    command(m_viewAction, &MainWindow::viewNote);
    QAction *del = m_listMenu->addAction(tr("Delete\tDel"));
    del->setObjectName(QStringLiteral("Delete1"));
    command(del, &MainWindow::deleteSelectedNotes);
    m_moveMenu = m_listMenu->addMenu(tr("Move to Group"));
    m_moveMenu->setObjectName(QStringLiteral("MovetoGroup1"));
    // Its own item, shown without an access key as the popup menus show
    // theirs; Ctrl+Z acts through the main menu's item.
    m_listMenu->addSeparator();
    m_listUndoDeleteAction = m_listMenu->addAction(
        tr("Undo Delete") + tr("\tCtrl+Z", "the key of Undo Delete, as the list's menu shows it"));
    m_listUndoDeleteAction->setObjectName(QStringLiteral("UndoDelete2"));
    m_listUndoDeleteAction->setEnabled(false);
    command(m_listUndoDeleteAction, &MainWindow::undoDelete);
    connect(m_undoDeleteAction, &QAction::enabledChanged, m_listUndoDeleteAction, &QAction::setEnabled);
}

void MainWindow::createTray()
{
    m_trayIcon = new TrayIcon(this);
    connect(m_trayIcon, &TrayIcon::clicked, this, &MainWindow::trayIconClicked);
    connect(m_trayIcon, &TrayIcon::showWindowChosen, this, &MainWindow::showWindowFromTray);
    connect(m_trayIcon, &TrayIcon::addNoteChosen, this, &MainWindow::addNoteFromTray);
    connect(m_trayIcon, &TrayIcon::addFromClipboardChosen, this, &MainWindow::addNoteFromClipboard);
    connect(m_trayIcon, &TrayIcon::exitChosen, this, &MainWindow::exitProgram);
}

// The start-up steps, in order; a failing step shows its error and skips the
// steps after it, and the window still opens.
void MainWindow::openStore()
{
    readSettings();
    m_notebook.createStoreIfMissing();
    // This run's mark, before the store is watched: the watch is for what
    // other programs write.
    m_runMark.open(m_notebook.store().root());
    if (!m_runMark.error().isEmpty())
        qWarning("%s", qPrintable(m_runMark.error()));
    m_notebook.loadGroups();
    // Watched before the notes are read: no change of another program
    // goes unseen.
    watchStore();
    m_notebook.startLoadingNotes();
}

void MainWindow::showStore()
{
    run([this] {
        rebuildGroupMenu();
        tellUnusableGroups();
        reloadNoteList(false);
        m_notebook.ensureGroupFolders();
    });
}

void MainWindow::showAtStart()
{
    if (m_centre)
        m_frame.centreIn(screen()->availableGeometry());
    if (m_startMaximized)
        showMaximized();
    else
        show();
    // The window manager tells the frame once the window is on screen: the
    // remembered outer size, the centring and the minimum width wait for it.
    m_frame.awaitFrame(MinimumWidth, m_centre, FrameWaitMs);
}

void MainWindow::cleanUpLeftovers(bool lastHolderDied)
{
    if (m_cleanUpStarted)
        return;
    m_cleanUpStarted = true;
    if (lastHolderDied)
        m_runMark.setLastHolderDied();
    // A move cut short is finished or undone first, before anyone acts on
    // the notes it left listed twice or without their files. Its record is
    // looked for at every start: a look at one name.
    const CommandResult moved = m_notebook.finishInterruptedMove();
    if (moved.changed)
        refreshNoteList(false); // the notebook read the notes again
    report(moved);
    if (!m_runMark.cleanUpNeeded()) {
        QMetaObject::invokeMethod(this, &MainWindow::leftoversCleanedUp, Qt::QueuedConnection);
        return;
    }
    auto found = std::make_shared<std::vector<FoundLeftovers>>();
    m_leftoverSearch = QThread::create([search = m_notebook.leftoverSearch(), found] { *found = search(); });
    m_leftoverSearch->setParent(this);
    // One signal when the whole store is listed; the files found are few.
    connect(m_leftoverSearch, &QThread::finished, this, [this, found] {
        Leftovers done;
        for (const FoundLeftovers &folder : *found)
            qb::cleanUpLeftovers(folder, done);
        for (const QString &failure : std::as_const(done.failures))
            qWarning("%s", qPrintable(failure));
        if (done.failures.isEmpty())
            m_runMark.cleanedUp();
        emit leftoversCleanedUp();
    });
    // Only while a core is idle (Linux: SCHED_IDLE): the window's thread,
    // a search and the window system go first.
    m_leftoverSearch->start(QThread::IdlePriority);
}

// --- settings ------------------------------------------------------------------------------

void MainWindow::readSettings()
{
    // Settings that cannot be read (a pipe or a folder in the file's place)
    // are said so; the program goes on with its defaults.
    const IniFile ini(m_locations.settingsPath);
    if (!ini.readProblem().isEmpty())
        m_prompter.error(this, ini.readProblem());
    m_prefs = readPreferences(ini);
    // The preferences keep the path as the file has it; only the notebook
    // uses the resolved one.
    m_notebook.setStoreRoot(m_locations.storeRoot(m_prefs.storeRoot));
    m_notebook.setActiveGroup(m_prefs.activeGroup);
    m_storedGeometry = readGeometry(ini, MainWindowGeometry);
}

void MainWindow::applyStoredGeometry()
{
    const StoredGeometry &stored = m_storedGeometry;
    if (m_prefs.rememberMainSize) {
        // The stored size is the outer one; before the window is on screen
        // its frame is not known, and the client area takes the whole size
        // until the frame is known and taken off (WindowFrame::awaitFrame).
        const QSize outer = frameGeometry().size();
        m_frame.setWantedOuterSize(QSize(std::max(stored.width.value_or(outer.width()), MinimumWidth),
                                         stored.height.value_or(outer.height())));
        m_startMaximized = stored.maximized;
    }
    if (m_prefs.rememberMainPosition) {
        move(stored.left.value_or(0), stored.top.value_or(0));
        m_centre = false;
    } else {
        m_centre = true;
    }
}

void MainWindow::writeSettings()
{
    IniFile ini(m_locations.settingsPath);
    m_prefs.activeGroup = m_notebook.activeGroup();
    writeGeneralPreferences(ini, m_prefs);
    const bool away = m_inTray || isMinimized();
    // Away from the desktop (in the tray, minimized) the window keeps the
    // outer rectangle it had in the normal state: a hidden window's frame
    // is no longer known, and a maximized one's rectangle is the screen's.
    QRect outer = away ? m_frame.normalOuterRect() : frameGeometry();
    outer.setWidth(std::max(outer.width(), MinimumWidth));
    writePosition(ini, MainWindowGeometry, outer.topLeft());
    writeSize(ini, MainWindowGeometry, outer.size(), away ? m_wasMaximized : isMaximized());
    writeEditorPreferences(ini, m_prefs);
    ini.save();
}

void MainWindow::showPreferences()
{
    // Modal to the main window only: the tray icon and its menu go on working.
    PreferencesDialog dialog(m_prefs, this);
    dialog.setTrayAvailable(trayAvailable());
    dialog.setWindowModality(Qt::WindowModal);
    const bool onDesktop = isVisible() && !m_inTray && !isMinimized();
    dialog.exec();
    comeBackAfterDialog(onDesktop);
}

// --- note list and search ----------------------------------------------------------------

void MainWindow::reloadNoteList(bool resetSearch)
{
    m_notebook.loadNotes();
    refreshNoteList(resetSearch);
}

void MainWindow::followStore()
{
    // A question or dialog of a command is open: the command works on what
    // it showed; the change is taken once it is over. The editor itself
    // finds its note by id and may see the list change behind it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_editor) {
        m_storeWatcher->retryLater();
        return;
    }
    run([this] {
        const bool groupsChanged = m_notebook.groupsChangedOnDisk();
        if (groupsChanged)
            reloadGroupMenu();
        if (groupsChanged || m_notebook.notesChangedOnDisk())
            reloadNoteList(false);
    });
    watchStore();
}

void MainWindow::watchStore()
{
    QStringList paths{m_notebook.store().groupIndexPath()};
    if (m_notebook.hasActiveGroup())
        paths << m_notebook.store().noteIndexPath(m_notebook.activeGroupName());
    m_storeWatcher->watch(paths);
}

void MainWindow::refreshNoteList(bool resetSearch)
{
    if (resetSearch) {
        m_searchBox->setText(QString()); // runs the search when the box held text
        m_notebook.showWholeGroup();
    }
    m_model->refresh();
    m_selection->restore();
    fitTitleColumn();
    watchStore();
    m_textSearch->listShown();
    if (m_notebook.hasUnconfirmedWrite() && !m_lookPending) {
        // The list a command left is painted now; the notebook's look
        // whether another program replaced the index meanwhile (at a
        // million notes some tens of milliseconds) comes once the window
        // has taken what the window system sent meanwhile (the repaint
        // where a dialog closed), and the file system's clock moved on.
        m_noteTable->layOutNow();
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
        m_lookPending = true;
        QTimer::singleShot(int(SettledAfterMs), this, [this] {
            m_lookPending = false;
            confirmWritten();
        });
    }
}

void MainWindow::confirmWritten()
{
    if (!m_notebook.hasUnconfirmedWrite())
        return;
    const CommandResult result = m_notebook.confirmWritten();
    if (result.changed) {
        m_model->refresh();
        m_selection->restore();
        fitTitleColumn();
    }
    report(result);
}

void MainWindow::searchTextChanged(const QString &text)
{
    m_textSearch->searchTyped(text);
    m_notebook.search(text);
    updateSearchIcon();
    m_model->refresh();
    m_selection->restore();
    fitTitleColumn();
}

void MainWindow::clearSearch()
{
    m_searchBox->setText(QString());
    updateSearchIcon();
}

void MainWindow::updateSearchIcon()
{
    m_searchButton->setIcon(m_searchBox->text().isEmpty() ? m_searchIcon : m_clearIcon);
}

void MainWindow::fitTitleColumn()
{
    int w = m_noteTable->width() - m_noteTable->columnWidth(0) - 4;
    if (m_noteTable->verticalScrollBar()->isVisible())
        w -= m_noteTable->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_noteTable);
    m_noteTable->setColumnWidth(1, std::max(w, 0));
}

QString MainWindow::shownGroupName() const
{
    return m_notebook.hasActiveGroup() ? m_notebook.activeGroupName() : QString();
}

void MainWindow::report(const CommandResult &result)
{
    if (!result.notice.isEmpty())
        m_prompter.information(this, result.notice, tr("Info"));
    if (!result.error.isEmpty())
        m_prompter.error(this, result.error);
}

// --- groups --------------------------------------------------------------------------------

void MainWindow::reloadGroupMenu()
{
    m_notebook.loadGroups();
    rebuildGroupMenu();
    tellUnusableGroups();
}

void MainWindow::tellUnusableGroups()
{
    // Lines of the group index that cannot name a group are told once.
    const QString unusable = m_notebook.unusableGroupsMessage();
    if (!unusable.isEmpty() && unusable != m_toldUnusableGroups)
        m_prompter.information(this, unusable, tr("Info"));
    m_toldUnusableGroups = unusable;
}

void MainWindow::rebuildGroupMenu()
{
    const QStringList &groups = m_notebook.groups();
    // The menu bar's Groups menu shows the same items: one item, one mark.
    qDeleteAll(m_groupMenu->actions());
    for (int i = 0; i < groups.size(); ++i) {
        QAction *a = m_groupMenu->addAction(groupCaption(i));
        markActiveGroup(a, i == m_notebook.activeGroup());
        a->setEnabled(m_notebook.isUsableGroup(i));
        connect(a, &QAction::triggered, this, [this, i] { run([this, i] { selectGroup(i); }); });
        m_groupBarMenu->insertAction(m_groupStepsSeparator, a);
    }
    updateStatusLine();
}

// Only the active group's item shows a mark: the others are not checkable,
// so that no style draws an empty box beside them.
void MainWindow::markActiveGroup(QAction *item, bool active)
{
    item->setCheckable(active);
    item->setChecked(active);
}

QString MainWindow::groupCaption(int position) const
{
    const QString name = m_notebook.groups()[position];
    if (m_notebook.isUsableGroup(position))
        return menuCaption(name);
    return menuCaption(name.left(40)) + tr("  (cannot be used)");
}

void MainWindow::updateStatusLine()
{
    const bool active = m_notebook.hasActiveGroup();
    // One-to-one case mapping: the name keeps its length ("straße", not "STRASSE").
    const QString name = active ? upperSimple(m_notebook.groups()[m_notebook.activeGroup()]) : QString();
    m_statusLine->setText(QStringLiteral("  %1 [%2/%3]")
                              .arg(name)
                              .arg(active ? m_notebook.activeGroup() + 1 : 0)
                              .arg(m_notebook.groups().size()));
}

void MainWindow::selectGroup(int position)
{
    const QList<QAction *> items = m_groupMenu->actions();
    for (int i = 0; i < items.size(); ++i)
        markActiveGroup(items[i], i == position);
    m_notebook.setActiveGroup(position);
    updateStatusLine();
    reloadNoteList(true);
}

void MainWindow::stepGroup(int step)
{
    const int count = int(m_notebook.groups().size());
    if (count == 0)
        return;
    // Round the list, past the groups that cannot be used.
    const int from = m_notebook.hasActiveGroup() ? m_notebook.activeGroup() : (step > 0 ? -1 : count);
    for (int n = 1; n <= count; ++n) {
        const int i = ((from + step * n) % count + count) % count;
        if (i == from)
            return;
        if (m_notebook.isUsableGroup(i)) {
            selectGroup(i);
            return;
        }
    }
}

void MainWindow::addGroup()
{
    const QString typed =
        m_prompter.inputBox(this, tr("Group+"), tr("Enter group name."), QString());
    const CommandResult result = m_notebook.addGroup(typed);
    report(result);
    if (!result.changed)
        return;
    rebuildGroupMenu();
    refreshNoteList(m_notebook.searchActive());
}

void MainWindow::removeGroup()
{
    const QString typed =
        m_prompter.inputBox(this, tr("Group-"), tr("Enter group name."), QString());
    const QString activeBefore = m_notebook.hasActiveGroup() ? m_notebook.activeGroupName() : QString();
    for (const int position : m_notebook.groupsToRemove(typed)) {
        if (m_prompter.question(this, tr("Do you really want to \n delete entered group.?"),
                                tr("Confirm"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            continue;
        // On Windows a watched folder is held open by the watcher, and a
        // folder held open is not removed: let go of the group's folder first
        // (refreshNoteList watches the store again).
        m_storeWatcher->watch({m_notebook.store().groupIndexPath()});
        const CommandResult result = m_notebook.removeGroup(position);
        report(result);
        rebuildGroupMenu();
        const bool activeChanged = !m_notebook.hasActiveGroup() || m_notebook.activeGroupName() != activeBefore;
        refreshNoteList(m_notebook.searchActive() && activeChanged);
        break; // one command removes at most one group
    }
}

// --- note commands --------------------------------------------------------------------------

void MainWindow::openEditor(NoteEditor &editor)
{
    editor.keepDrafts(m_drafts, shownGroupName());
    m_editor = &editor;
    const auto forget = qScopeGuard([this] { m_editor = nullptr; });
    connect(&editor, &NoteEditor::noteSaved, this, [this](bool newNote) { refreshNoteList(newNote); });
    connect(&editor, &NoteEditor::saveFailed, this, [this] { refreshNoteList(false); });
    // Modal to the main window only: the tray icon, its menu and a second
    // start go on working while the editor is open.
    editor.setWindowModality(Qt::WindowModal);
    const bool onDesktop = isVisible() && !m_inTray && !isMinimized();
    editor.exec();
    comeBackAfterDialog(onDesktop);
}

void MainWindow::comeBackAfterDialog(bool wasOnDesktop)
{
    if (m_ending || !wasOnDesktop)
        return; // opened from the tray: the window stays there
    // Window managers minimize a window with its dialogs: a dialog
    // minimized from its title bar took the main window along (to the tray,
    // or minimized). It comes back with the dialog's end.
    if (m_inTray || isMinimized())
        restoreFromTray();
    // The dialog's window went away, and the window manager need not give
    // the activation back: the keys go to the main window again.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void MainWindow::addNote()
{
    NoteEditor editor(EditorRequest{}, m_notebook, m_prefs, m_locations.settingsPath, m_prompter, this);
    openEditor(editor);
}

void MainWindow::viewNote()
{
    const std::vector<int> rows = m_selection->selectedRows();
    if (rows.size() != 1)
        return;
    const int number = m_model->displayNumber(rows.front());
    if (number < 1 || number > m_notebook.shownCount())
        return;
    EditorRequest request;
    request.position = m_notebook.positionOf(number);
    request.noteId = m_notebook.notes().id(request.position);
    request.title = m_notebook.notes().title(request.position);
    request.fileBytes = m_notebook.readNoteFile(request.position, &request.file);
    NoteEditor editor(std::move(request), m_notebook, m_prefs, m_locations.settingsPath, m_prompter, this);
    openEditor(editor);
}

void MainWindow::viewNoteOrTopHit()
{
    // Enter in the search box with no row selected opens the top row: what
    // was typed is the search, the top row its best hit.
    if (m_searchBox->hasFocus() && !m_noteTable->selectionModel()->hasSelection() && m_model->rowCount() > 0)
        m_noteTable->setCurrentIndex(m_model->index(0, 0));
    viewNote();
}

void MainWindow::deleteSelectedNotes()
{
    if (!m_noteTable->selectionModel()->hasSelection())
        return;
    if (m_prompter.question(this, tr("Do you Really want to \n delete selected note(s)?"),
                            tr("Confirm"), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The refresh keeps the notes that were not deleted selected.
    const std::vector<qsizetype> positions = m_selection->selectedPositions();
    // Read before the delete, for Undo Delete: the files' bytes stay in
    // memory, whatever becomes of the files.
    DeletedNotes deleted = DeletedNotes::capture(m_notebook, positions);
    CommandResult result = m_notebook.deleteNotes(positions, Notebook::Finish::Later);
    if (result.changed) {
        m_selection->keepIds(result.keptIds); // of the chosen notes, those still here
        deleted.keepRemoved(result.keptIds);
        if (!deleted.isEmpty()) {
            m_lastDelete = std::move(deleted);
            m_undoDeleteAction->setEnabled(true);
        }
    }
    refreshNoteList(false); // paints the list
    m_notebook.finishCommand(result);
    report(result);
}

void MainWindow::undoDelete()
{
    if (m_lastDelete.isEmpty())
        return;
    QStringList ids;
    const CommandResult result = qb::undoDelete(m_notebook, m_lastDelete, &ids);
    if (result.changed) {
        // The notes are back in their group, which is shown with them selected.
        const int group = int(m_notebook.groups().indexOf(m_lastDelete.group()));
        m_lastDelete = DeletedNotes();
        m_undoDeleteAction->setEnabled(false);
        if (group != m_notebook.activeGroup())
            selectGroup(group);
        m_selection->keepIds(ids);
        refreshNoteList(false);
    }
    report(result);
}

void MainWindow::showListMenu(const QPoint &at)
{
    // Without a selected row the menu is there only to undo a delete. A key
    // that asks for the menu while it is open (X11 follows the Menu key
    // with a request of its own) leaves it where it is.
    if (m_listMenu->isVisible() || (!m_noteTable->selectionModel()->hasSelection() && !canUndoDelete()))
        return;
    prepareListMenu();
    m_listMenu->popup(at);
}

void MainWindow::prepareListMenu()
{
    m_viewAction->setEnabled(m_selection->selectedRows().size() == 1);
    m_moveMenu->clear();
    const QStringList &groups = m_notebook.groups();
    const QString active = m_notebook.hasActiveGroup() ? m_notebook.activeGroupName() : QString();
    for (int i = 0; i < groups.size(); ++i) {
        QAction *a = m_moveMenu->addAction(groupCaption(i));
        a->setData(i);
        a->setEnabled(groups[i] != active && m_notebook.isUsableGroup(i));
        connect(a, &QAction::triggered, this, [this, i] { run([this, i] { moveSelectedNotes(i); }); });
    }
}

void MainWindow::moveSelectedNotes(int targetGroup)
{
    if (!m_noteTable->selectionModel()->hasSelection())
        return;
    // The refresh keeps the notes that stayed in this group selected.
    CommandResult result = m_notebook.moveNotes(m_selection->selectedPositions(), targetGroup, Notebook::Finish::Later);
    if (result.changed)
        m_selection->keepIds(result.keptIds); // of the chosen notes, those still here
    refreshNoteList(false); // paints the list
    m_notebook.finishCommand(result);
    report(result);
}

// --- About -----------------------------------------------------------------------------------

void MainWindow::showAbout()
{
    const QString theme = QIcon::themeName();
    QString toolbarIcons;
    if (m_themeIconsShown && m_standardIconsShown)
        toolbarIcons = tr("the icon theme \"%1\", and Qt's standard icons where it has none").arg(theme);
    else if (m_themeIconsShown)
        toolbarIcons = tr("the icon theme \"%1\"").arg(theme);
    else
        toolbarIcons = tr("Qt's standard icons");
    const QString settingsFile = QDir::toNativeSeparators(QFileInfo(m_locations.settingsPath).absoluteFilePath());
    // The store folder as the settings name it, "Notes\": with its trailing
    // separator, which Windows' absolute paths drop.
    const QString root = m_notebook.store().root();
    QString notesFolder = shownPath(root);
    if ((root.endsWith(u'\\') || root.endsWith(u'/')) && !notesFolder.endsWith(QDir::separator()))
        notesFolder += QDir::separator();
    const QString text = tr("Quillbox by %1, 2020\nVersion Info: 1.3 Release 1\nBuild Date: 02-10-2020\n"
                                        "Program icon: %1\nToolbar icons: %2\nSettings file: %3\nNotes folder: %4")
                             .arg(QStringLiteral(QUILLBOX_MAKER), toolbarIcons, settingsFile,
                                  notesFolder);
    m_prompter.about(this, text, tr("About Quillbox"));
}

// --- window state and tray -------------------------------------------------------------------

void MainWindow::exitProgram()
{
    run([this] { writeSettings(); });
    // An open editor's loop ends here, without its close handling: hiding a
    // modal dialog ends its loop and asks nothing. Its unsaved text stays
    // in a draft, offered at the next start.
    if (m_editor) {
        m_editor->writeDraftNow();
        m_editor->hide();
    }
    emit endProgram();
}

void MainWindow::endNow()
{
    if (m_ending)
        return;
    m_ending = true;
    if (m_editor)
        m_editor->keepTextAtEnd();
    try {
        writeSettings();
    } catch (const FsError &e) {
        qWarning("%s", qPrintable(e.text()));
    }
    if (m_editor)
        m_editor->hide();
    emit endProgram();
}

// --- drafts ---------------------------------------------------------------------------------

MainWindow::DraftPlace MainWindow::placeOf(const Draft &draft) const
{
    DraftPlace place;
    const QStringList &groups = m_notebook.groups();
    for (int i = 0; i < groups.size() && place.group < 0; ++i) {
        if (groups[i] == draft.group && m_notebook.isUsableGroup(i))
            place.group = i;
    }
    if (place.group < 0 || draft.noteId.isEmpty())
        return place;
    try {
        NoteIndex other;
        const bool active = m_notebook.hasActiveGroup() && place.group == m_notebook.activeGroup();
        if (!active)
            other = m_notebook.store().readNoteIndex(draft.group);
        if ((active ? m_notebook.notes() : other).positionOfId(draft.noteId) < 0)
            return place;
    } catch (const FsError &) {
        return place;
    }
    if (const std::optional<FileStamp> now = unchangedSinceDraft(m_notebook.store(), draft)) {
        place.stored = true;
        place.file = *now;
    }
    return place;
}

void MainWindow::offerDrafts()
{
    if (!m_drafts.isSet())
        return;
    for (const QString &failure : m_drafts.removeLeftovers())
        qWarning("%s", qPrintable(failure));
    QStringList told;
    while (!m_ending) {
        const DraftFolder::Found found = m_drafts.readAll();
        QStringList unreadable;
        for (const QString &problem : found.unreadable)
            if (!told.contains(problem))
                unreadable << problem;
        if (!unreadable.isEmpty()) {
            m_prompter.information(this, tr("These drafts cannot be read; they are left where they are:\n%1")
                                             .arg(unreadable.join(u'\n')),
                                   tr("Info"));
            told << unreadable;
        }
        if (found.drafts.isEmpty())
            return;
        QList<DraftRow> rows;
        for (const Draft &d : found.drafts) {
            const DraftPlace place = placeOf(d);
            QString kind;
            if (place.group < 0)
                kind = tr("its group is gone: offered as a new note");
            else if (d.noteId.isEmpty())
                kind = tr("a new note");
            else if (place.stored)
                kind = tr("changes to a stored note");
            else
                kind = tr("the note was changed or removed since: offered as a new note");
            rows << DraftRow{d.title, d.group, d.typed, kind};
        }
        const DraftChoice choice = m_prompter.chooseDraft(this, rows);
        if (choice.answer == DraftAnswer::Later || choice.row < 0 || choice.row >= found.drafts.size())
            return;
        const Draft &draft = found.drafts[choice.row];
        switch (choice.answer) {
        case DraftAnswer::Restore:
            run([&] { restoreDraft(draft); });
            break;
        case DraftAnswer::SaveAsNew:
            run([&] { saveDraftAsNew(draft); });
            break;
        case DraftAnswer::ThrowAway: {
            QString reason;
            if (!m_drafts.remove(draft.fileName, &reason)) {
                m_prompter.error(this, tr("Cannot remove the draft \"%1\": %2")
                                           .arg(QDir(m_drafts.path()).filePath(draft.fileName), reason));
                return;
            }
            break;
        }
        case DraftAnswer::Later:
            return;
        }
    }
}

void MainWindow::restoreDraft(const Draft &draft)
{
    const DraftPlace place = placeOf(draft);
    if (place.group >= 0 && place.group != m_notebook.activeGroup())
        selectGroup(place.group);
    EditorRequest request;
    request.title = draft.title;
    request.body = draft.body;
    request.draftFile = draft.fileName;
    request.unsaved = true;
    if (place.stored) {
        request.position = m_notebook.notes().positionOfId(draft.noteId);
        if (request.position >= 0) {
            request.noteId = draft.noteId;
            request.file = place.file;
        }
    }
    NoteEditor editor(request, m_notebook, m_prefs, m_locations.settingsPath, m_prompter, this);
    openEditor(editor);
}

void MainWindow::saveDraftAsNew(const Draft &draft)
{
    const DraftPlace place = placeOf(draft);
    if (place.group >= 0 && place.group != m_notebook.activeGroup())
        selectGroup(place.group);
    NoteDraft note;
    note.title = draft.title;
    note.body = draft.body;
    const SaveResult result = m_notebook.saveNote(note);
    if (!result.id.isEmpty()) {
        refreshNoteList(true);
        m_selection->select({result.id}, {m_notebook.notes().size() - 1}); // a new note comes last
        m_selection->keep();
        // The text is stored: the draft has done its work.
        QString reason;
        if (!m_drafts.remove(draft.fileName, &reason))
            qWarning("%s: %s", qPrintable(draft.fileName), qPrintable(reason));
    } else {
        refreshNoteList(false);
    }
    if (!result.error.isEmpty())
        m_prompter.error(this, result.error);
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // The settings first, on every close. A failed write is shown, and the
    // close goes on: to the tray, or to the end of the program.
    run([this] { writeSettings(); });
    if (m_prefs.minimizeToTray && trayAvailable()) {
        e->ignore();
        hide();
        m_inTray = true;
        m_trayIcon->setVisible(true);
        return;
    }
    if (m_prefs.minimizeToTray) {
        // No tray on this desktop: the window the user chose to keep
        // running is minimized instead, where the desktop shows it.
        e->ignore();
        showMinimized();
        return;
    }
    e->accept();
    emit endProgram();
}

void MainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        windowStateChanged();
}

void MainWindow::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    m_frame.windowMovedOrResized();
    windowStateChanged();
}

void MainWindow::moveEvent(QMoveEvent *e)
{
    QMainWindow::moveEvent(e);
    m_frame.windowMovedOrResized();
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    m_noteTable->setFocus();
}

void MainWindow::windowStateChanged()
{
    fitTitleColumn();
    if (isMaximized())
        m_wasMaximized = true;
    else if (!isMinimized())
        m_wasMaximized = false;
    if (isMinimized() && !m_inTray && isVisible() && trayAvailable()) {
        m_inTray = true;
        m_trayIcon->setVisible(true);
        QTimer::singleShot(0, this, [this] {
            if (m_inTray)
                hide();
        });
    }
}

void MainWindow::restoreFromTray()
{
    m_trayIcon->setVisible(false);
    m_inTray = false;
    if (m_wasMaximized)
        showMaximized();
    else
        showNormal();
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    // A dialog open over the main window went away with it (window managers
    // minimize a window's dialogs with it): it comes back with it, or the
    // window would be blocked by a dialog nobody sees.
    if (front != this && front->isMinimized())
        front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    front->raise();
    front->activateWindow();
}

bool MainWindow::trayAvailable() const
{
    // Asked when it matters: a desktop's panel, and its tray, may start
    // after the program.
    return m_trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void MainWindow::handOver()
{
    trayIconClicked();
}

void MainWindow::trayIconClicked()
{
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    restoreFromTray();
}

void MainWindow::showWindowFromTray()
{
    if (m_editor)
        return;
    restoreFromTray();
}

void MainWindow::addNoteFromTray()
{
    if (m_editor)
        return;
    // The editor is modal to the main window, which takes no input meanwhile.
    run([this] { addNote(); });
}

void MainWindow::addNoteFromClipboard()
{
    if (m_editor)
        return;
    run([this] {
        EditorRequest request;
        request.pasteClipboard = true;
        NoteEditor editor(request, m_notebook, m_prefs, m_locations.settingsPath, m_prompter, this);
        openEditor(editor);
    });
}

} // namespace qb
