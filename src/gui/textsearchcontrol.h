// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search box's choice of what to search ("Titles only", "Titles and
// text") and whether to ignore accents, and the folded text of the active
// group's notes that a search with text too looks in: read on a worker
// thread, with its progress on the status line, and checked against the
// folder when the store is seen to change and when a new search starts.
// The main window places the button and the progress label and wires the
// signals; everything else stays here.

#include "textsearch.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QAction;
class QLabel;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

namespace qb {

class Notebook;

class TextSearchControl : public QObject {
    Q_OBJECT
public:
    TextSearchControl(Notebook &notebook, QWidget *buttonParent, QWidget *labelParent);
    ~TextSearchControl() override;

    QToolButton *button() const { return m_button; }
    QLabel *progressLabel() const { return m_progress; }

    // The options the settings file holds, without writing them back.
    void readOptions(const QString &settingsPath);
    // Writes the options to the settings file; raises FsError.
    void writeOptions(const QString &settingsPath) const;
    SearchOptions options() const { return m_options; }
    void setOptions(const SearchOptions &options);

    // The list shows notes anew (start, another group, a reload): the
    // folded text is read for them when it is missing.
    void listShown();
    // The search box asks for a search: a search that starts is preceded
    // by a check of the folder.
    void searchTyped(const QString &text);
    // The store changed on disk: the notes' files are compared with what
    // the folded text was made of.
    void checkFolder();

signals:
    // The user changed an option (to write into the settings file).
    void optionsChanged();
    // The text of more notes, or other text, can now be searched: the
    // search showing should run again.
    void textReady();

private:
    struct Job;
    void chosen();
    void startBuild();
    void startCheck();
    void showProgress();
    void jobDone();

    Notebook &m_notebook;
    SearchOptions m_options;
    QToolButton *m_button;
    QAction *m_titlesOnly;
    QAction *m_titlesAndText;
    QAction *m_ignoreAccents;
    QLabel *m_progress;
    QTimer *m_progressTimer;
    std::shared_ptr<Job> m_job;
    QPointer<QThread> m_thread;
    bool m_checkAgain = false;
    bool m_searching = false;
};

} // namespace qb
