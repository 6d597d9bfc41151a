// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The preferences dialog: edits the preferences in memory only. What "OK"
// stores reaches the settings file with the main window's next write of it.
//
// Neither button is a default button: Escape presses neither and leaves the
// dialog open, and Enter presses a button only while that button has the
// keyboard focus.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qb {

struct Preferences;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(Preferences &prefs, QWidget *parent = nullptr);

    // Without a system tray the tray's preference cannot act: its box is
    // disabled, and a line says why.
    void setTrayAvailable(bool available);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showPreferences();
    // The designed places and sizes, grown for the desktop's font and the
    // captions of the windows' language.
    void fitToFont();
    void accepted(); // "OK"

    Preferences &m_prefs;

    QCheckBox *m_rememberMainPosition;
    QCheckBox *m_rememberMainSize;
    QCheckBox *m_minimizeToTray;
    QLabel *m_noTray;
    QCheckBox *m_rememberEditorPosition;
    QCheckBox *m_rememberEditorSize;
    QComboBox *m_fontSize;
    QCheckBox *m_autoSave;
    QCheckBox *m_wordWrap;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

} // namespace qb
