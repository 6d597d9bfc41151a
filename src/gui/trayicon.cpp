// SPDX-License-Identifier: GPL-3.0-or-later
#include "trayicon.h"

#include "appicon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace qb {

// The menu has no parent, so it is deleted by the destructor below.
TrayIcon::TrayIcon(QObject *parent) : QObject(parent)
{
    // A window of its own, not the main window's child: an open editor or
    // dialog blocks the main window only, and the tray's menu still opens.
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("pm2"));
    QAction *show = m_menu->addAction(tr("Show Window"));
    show->setObjectName(QStringLiteral("ShowWindow1"));
    QFont bold = show->font();
    bold.setBold(true);
    // The bold item marks the menu's default action, which also opens the window.
    show->setFont(bold);
    connect(show, &QAction::triggered, this, &TrayIcon::showWindowChosen);
    m_menu->addSeparator();
    QAction *add = m_menu->addAction(tr("Add Note"));
    add->setObjectName(QStringLiteral("AddNote2"));
    connect(add, &QAction::triggered, this, &TrayIcon::addNoteChosen);
    QAction *clip = m_menu->addAction(tr("Add from Clipboard"));
    clip->setObjectName(QStringLiteral("AddfromClipboardd1"));
    connect(clip, &QAction::triggered, this, &TrayIcon::addFromClipboardChosen);
    m_menu->addSeparator();
    QAction *exit = m_menu->addAction(tr("Exit"));
    exit->setObjectName(QStringLiteral("Exit2"));
    connect(exit, &QAction::triggered, this, &TrayIcon::exitChosen);

    m_icon = new QSystemTrayIcon(this);
    m_icon->setObjectName(QStringLiteral("trycn1"));
    m_icon->setIcon(applicationIcon());
    m_icon->setContextMenu(m_menu);
    // Only a plain click (Trigger) emits clicked. Other activations, such as the context menu's
    // click, emit nothing here.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
}

TrayIcon::~TrayIcon()
{
    // The menu is detached from the icon before it is deleted, so the icon never holds a deleted
    // menu.
    m_icon->setContextMenu(nullptr);
    delete m_menu;
}

void TrayIcon::setVisible(bool visible)
{
    // Whether the icon can show at all depends on the desktop's notification area.
    m_icon->setVisible(visible);
}

bool TrayIcon::isVisible() const
{
    return m_icon->isVisible();
}

} // namespace qb
