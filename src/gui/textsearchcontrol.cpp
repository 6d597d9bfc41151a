// SPDX-License-Identifier: GPL-3.0-or-later
#include "textsearchcontrol.h"

#include "inifile.h"
#include "notebook.h"
#include "settings.h"

#include <QActionGroup>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace qb {

// What a worker does and what it hands back; the window's thread reads
// `done` and `total` for the progress, and the result once it finished.
struct TextSearchControl::Job {
    // Chosen by startBuild and startCheck. run() executes on the worker thread only.
    bool build = true; // a whole index, or a check of the one handed over
    Store store;
    QString group;
    NoteIndex notes;
    BodyIndex::Marks known;
    bool ignoreAccents = false;
    // Written from the window's thread and checked by the index code between notes, so that a job
    // can end early.
    std::atomic<bool> stop{false};
    // Relaxed atomics are enough here: these values only feed the progress label. The results are
    // read only after the thread has finished.
    std::atomic<qsizetype> done{0}, total{0};
    BodyIndex built;
    NoteSearch search; // with the memory of the first keystrokes taken here, not on the window's thread
    BodyIndex::Changes changes;

    void run()
    {
        auto progress = [this](qsizetype d, qsizetype t) {
            done.store(d, std::memory_order_relaxed);
            total.store(t, std::memory_order_relaxed);
        };
        if (build) {
            // Builds the index from nothing. The check below instead compares the folder with the
            // marks in known and returns only the changes.
            built = BodyIndex::build(store, group, notes, ignoreAccents, progress, &stop);
            search.reserveHits(notes, {true, ignoreAccents});
        } else
            changes = BodyIndex::check(store, group, notes, known, ignoreAccents, progress, &stop);
    }
};

// The button, its menu and the progress label are owned by the given parents. The timer is owned
// by this object.
TextSearchControl::TextSearchControl(Notebook &notebook, QWidget *buttonParent, QWidget *labelParent)
    : QObject(buttonParent), m_notebook(notebook)
{
    m_button = new QToolButton(buttonParent);
    m_button->setObjectName(QStringLiteral("searchMode"));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolTip(tr("What the search box looks in"));
    m_button->setAccessibleDescription(tr("What the search box looks in"));
    auto *menu = new QMenu(m_button);
    menu->setObjectName(QStringLiteral("searchModeMenu"));
    auto *kinds = new QActionGroup(menu);
    m_titlesOnly = menu->addAction(tr("Titles only"));
    m_titlesOnly->setObjectName(QStringLiteral("searchTitlesOnly"));
    m_titlesAndText = menu->addAction(tr("Titles and text"));
    m_titlesAndText->setObjectName(QStringLiteral("searchTitlesAndText"));
    for (QAction *a : {m_titlesOnly, m_titlesAndText}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    menu->addSeparator();
    m_ignoreAccents = menu->addAction(tr("Ignore accents (e finds é, ss finds ß)"));
    m_ignoreAccents->setObjectName(QStringLiteral("searchIgnoreAccents"));
    m_ignoreAccents->setCheckable(true);
    m_button->setMenu(menu);
    // Every action of the menu, the check of an item or the accents option, lands in chosen.
    connect(menu, &QMenu::triggered, this, &TextSearchControl::chosen);

    m_progress = new QLabel(labelParent);
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    m_progress->hide();
    m_progressTimer = new QTimer(this);
    // The label is refreshed ten times a second while a build runs.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &TextSearchControl::showProgress);
    // The defaults set the checks and the button text and are handed to the notebook, before any
    // settings are read.
    setOptions({});
}

TextSearchControl::~TextSearchControl()
{
    // The job is stopped and then waited for, so that the worker never outlives the notebook it
    // was given copies from. The lambda's shared_ptr keeps the job itself alive.
    if (m_job)
        m_job->stop = true;
    if (m_thread)
        m_thread->wait();
}

void TextSearchControl::readOptions(const QString &settingsPath)
{
    const IniFile ini(settingsPath);
    setOptions(readSearchOptions(ini));
}

void TextSearchControl::writeOptions(const QString &settingsPath) const
{
    IniFile ini(settingsPath);
    writeSearchOptions(ini, m_options);
    ini.save();
}

void TextSearchControl::setOptions(const SearchOptions &options)
{
    m_options = options;
    m_titlesOnly->setChecked(!options.textToo);
    m_titlesAndText->setChecked(options.textToo);
    m_ignoreAccents->setChecked(options.ignoreAccents);
    m_button->setText(options.textToo ? tr("Titles and text") : tr("Titles only"));
    m_notebook.setSearchOptions(options);
    if (!options.textToo) {
        // The memory goes back at once; turned on again, it is read anew.
        m_notebook.dropBodyIndex();
        // A running job, build or check, is told to stop. jobDone then throws its result away.
        if (m_job)
            m_job->stop = true;
    }
}

void TextSearchControl::chosen()
{
    // Both values are read from the menu's checks, which the action group keeps exclusive.
    setOptions({m_titlesAndText->isChecked(), m_ignoreAccents->isChecked()});
    listShown();
    emit optionsChanged();
}

void TextSearchControl::listShown()
{
    // Nothing to read when text is not searched, when no group is active, or when the index is
    // already there.
    if (!m_options.textToo || !m_notebook.hasActiveGroup() || m_notebook.bodyIndex())
        return;
    if (m_thread) {
        // Reading for another group or other options: that read is given up.
        if (m_job->build && (m_job->group != m_notebook.activeGroupName()
                             || m_job->ignoreAccents != m_options.ignoreAccents))
            m_job->stop = true;
        return; // the next one starts when it ends
    }
    startBuild();
}

void TextSearchControl::searchTyped(const QString &text)
{
    // True only on the step from an empty box to a non-empty one, so further keystrokes start no
    // new check.
    const bool starts = !m_searching && !text.isEmpty();
    m_searching = !text.isEmpty();
    listShown();
    // After this keystroke's search: the check runs beside the typing.
    if (starts)
        QTimer::singleShot(0, this, &TextSearchControl::checkFolder);
}

void TextSearchControl::checkFolder()
{
    if (!m_notebook.bodyIndex())
        return;
    if (m_thread) {
        // Only one worker runs at a time. jobDone starts the check once the running job ends.
        m_checkAgain = true;
        return;
    }
    startCheck();
}

void TextSearchControl::startBuild()
{
    auto job = std::make_shared<Job>();
    job->build = true;
    job->store = m_notebook.store();
    job->group = m_notebook.activeGroupName();
    job->notes = m_notebook.notes();
    job->ignoreAccents = m_options.ignoreAccents;
    // Set before the thread starts, so the first label reads "0 of N".
    job->total = job->notes.size();
    m_job = job;
    // The lambda holds its own copy of the shared pointer, so the job lives as long as the thread
    // needs it.
    m_thread = QThread::create([job] { job->run(); });
    connect(m_thread, &QThread::finished, this, &TextSearchControl::jobDone);
    // The thread deletes itself once it ends, and m_thread, a QPointer, then reads as null.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    m_progressTimer->start();
    showProgress();
}

void TextSearchControl::startCheck()
{
    BodyIndex *index = m_notebook.bodyIndex();
    auto job = std::make_shared<Job>();
    job->build = false;
    job->store = m_notebook.store();
    // The check follows the index's own group and accent setting, not the current options, so that
    // its changes fit the index they are applied to.
    job->group = index->group();
    job->notes = m_notebook.notes();
    job->known = index->marks();
    job->ignoreAccents = index->ignoresAccents();
    m_job = job;
    // This check covers every request made so far.
    m_checkAgain = false;
    m_thread = QThread::create([job] { job->run(); });
    connect(m_thread, &QThread::finished, this, &TextSearchControl::jobDone);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

void TextSearchControl::showProgress()
{
    // A check shows no progress, only a build does.
    if (!m_job || !m_job->build) {
        m_progress->hide();
        return;
    }
    const QLocale locale;
    m_progress->setText(tr("Reading the notes' text: %1 of %2")
                            .arg(locale.toString(qlonglong(m_job->done.load())),
                                 locale.toString(qlonglong(m_job->total.load()))));
    m_progress->show();
}

void TextSearchControl::jobDone()
{
    // After the move m_job is empty, so a later call finds no job running.
    const std::shared_ptr<Job> job = std::move(m_job);
    m_thread = nullptr;
    m_progressTimer->stop();
    m_progress->hide();
    bool ready = false;
    // A stopped job's result is dropped, whatever it holds.
    if (!job->stop) {
        if (job->build) {
            // The options or the group may have changed while the build ran. A result that no
            // longer fits is dropped, and the branch below starts a new build.
            const bool fits = m_options.textToo && m_notebook.hasActiveGroup()
                && job->group == m_notebook.activeGroupName() && job->ignoreAccents == m_options.ignoreAccents;
            if (fits) {
                m_notebook.setBodyIndex(std::move(job->built), std::move(job->search));
                // Ready only if the notebook actually kept the index.
                ready = m_notebook.bodyIndex() != nullptr;
                // What changed while it was read (a save, another program)
                // is caught up at once.
                m_checkAgain = true;
            }
        } else if (BodyIndex *index = m_notebook.bodyIndex(); index && !job->changes.isEmpty()) {
            // A check with no changes leaves the index as it is and emits nothing.
            index->apply(job->changes);
            ready = true;
        }
    }
    if (ready)
        emit textReady();
    // A missing index takes priority over a pending check, since there is nothing to check yet.
    if (m_options.textToo && !m_notebook.bodyIndex()) {
        listShown(); // for the group and options of now
    } else if (m_checkAgain) {
        checkFolder();
    }
}

} // namespace qb
