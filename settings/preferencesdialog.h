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
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qb {

struct Preferences;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(Preferences &prefs, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void btn3Click(); // "OK"
    void btn2Click(); // "Cancel"

    Preferences &m_prefs;

    QFrame *pnl1;
    QGroupBox *grp1;
    QCheckBox *chk1;
    QCheckBox *chk2;
    QCheckBox *chk3;
    QGroupBox *grp2;
    QCheckBox *chk4;
    QCheckBox *chk5;
    QLabel *lbl1;
    QComboBox *cbb1;
    QCheckBox *chk6;
    QCheckBox *chk7;
    QFrame *pnl2;
    QPushButton *btn3;
    QPushButton *btn2;
};

} // namespace qb
