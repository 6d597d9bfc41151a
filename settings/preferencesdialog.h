#pragma once

// The preferences dialog: edits the preferences in memory only.

#include <QDialog>

namespace qb {

struct Preferences;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(Preferences &prefs, QWidget *parent = nullptr);

private:
    Preferences &m_prefs;
};

} // namespace qb
