// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows' places and sizes were designed for a font 16 pixels high
// (Segoe UI at 9 points on a screen of 96 dots per inch). A larger desktop
// font scales them by this factor; a smaller one leaves them as designed.

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace qb {

constexpr qreal DesignedFontHeight = 16;

inline qreal designScale(const QWidget *widget)
{
    return std::max<qreal>(1, widget->fontMetrics().height() / DesignedFontHeight);
}

} // namespace qb
