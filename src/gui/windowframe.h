// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame a window manager draws round a top-level window, and the
// window's outer geometry. The settings keep outer sizes and positions,
// while a window sets its own rectangle, inside the frame; and the frame is
// known only once the window is on screen, and may be forgotten once it is
// hidden. Both the main window and the note editor work through this.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace qb {

class WindowFrame {
public:
    explicit WindowFrame(QWidget *window) : m_window(window) {}

    // The frame now; empty until the window manager has told it.
    QMargins margins() const;
    // Moves the window so that its outer rectangle is centred in the area.
    void centreIn(const QRect &area);

    // Before the window shows: the outer size it is to have. Until the
    // frame is known the window's own size takes the whole of it.
    void setWantedOuterSize(QSize outer);
    // The window was just shown: once the frame is known, within waitMs,
    // its minimum outer width is minimumOuterWidth, the wanted outer size is
    // applied unless the user or the window manager changed the size
    // meanwhile, and, with centre, the window is centred on its screen. A
    // window manager that draws no frame leaves the window as it is.
    void awaitFrame(int minimumOuterWidth, bool centre, int waitMs);

    // From the window's resize and move events: takes up the frame once it
    // is known, and keeps the rectangle of the normal state.
    void windowMovedOrResized();
    // The outer rectangle the window has in the normal state (neither
    // minimized nor maximized), also while it is away from the desktop.
    QRect normalOuterRect() const;

private:
    void fitToFrame();

    QWidget *m_window;
    QSize m_wantedOuterSize;  // applied once the frame is known
    QSize m_sizeBeforeFrame;  // the size shown before the frame was known
    bool m_awaitingFrame = false;
    bool m_centre = false;
    int m_minimumOuterWidth = 0;
    QRect m_normalGeometry;   // the window's own rectangle last shown in the normal state
    QMargins m_normalFrame;   // and its frame then, once known
};

} // namespace qb
