// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's icon in the notification area (the tray) and the icon's
// menu. The window decides when the icon shows; the icon tells the window
// what the user chose.

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace qb {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void setVisible(bool visible);
    bool isVisible() const;

signals:
    // A click on the icon (a double click counts as one).
    void clicked();
    // The menu's items.
    void showWindowChosen();
    void addNoteChosen();
    void addFromClipboardChosen();
    void exitChosen();

private:
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace qb
