// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowframe.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qb {

QMargins WindowFrame::margins() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

void WindowFrame::centreIn(const QRect &area)
{
    const QSize outer = m_window->size().grownBy(margins());
    m_window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void WindowFrame::setWantedOuterSize(QSize outer)
{
    m_wantedOuterSize = outer;
    m_window->resize(outer.shrunkBy(margins()));
}

void WindowFrame::awaitFrame(int minimumOuterWidth, bool centre, int waitMs)
{
    m_minimumOuterWidth = minimumOuterWidth;
    m_centre = centre;
    m_awaitingFrame = true;
    m_sizeBeforeFrame = m_window->size();
    fitToFrame();
    QTimer::singleShot(waitMs, m_window, [this] {
        m_awaitingFrame = false;
        m_wantedOuterSize = QSize();
    });
}

void WindowFrame::fitToFrame()
{
    if (!m_awaitingFrame)
        return;
    const QMargins frame = margins();
    if (frame.isNull())
        return;
    m_awaitingFrame = false;
    // The minimum is the outer width.
    m_window->setMinimumWidth(std::max(m_minimumOuterWidth - frame.left() - frame.right(), 0));
    if (m_window->isMaximized() || m_window->isMinimized() || m_window->size() != m_sizeBeforeFrame) {
        m_wantedOuterSize = QSize(); // a size the user or the window manager chose stays
        return;
    }
    if (m_wantedOuterSize.isValid())
        m_window->resize(m_wantedOuterSize.shrunkBy(frame));
    m_wantedOuterSize = QSize();
    if (m_centre)
        centreIn(m_window->screen()->availableGeometry());
}

void WindowFrame::windowMovedOrResized()
{
    fitToFrame();
    if (!m_window->isVisible()
        || (m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_normalGeometry = m_window->geometry();
    // The frame of the normal state: a maximized window's frame may be
    // thinner (openbox draws no side borders then).
    if (const QMargins frame = margins(); !frame.isNull())
        m_normalFrame = frame;
}

QRect WindowFrame::normalOuterRect() const
{
    // A hidden window's frame may be reported as none, and a maximized
    // one's differs: the one last known in the normal state.
    const QMargins frame = m_normalFrame.isNull() ? margins() : m_normalFrame;
    // Never shown in the normal state: the rectangle it would be restored to.
    const QRect inner = m_normalGeometry.isValid() ? m_normalGeometry : m_window->normalGeometry();
    return inner.marginsAdded(frame);
}

} // namespace qb
