#pragma once

#include "settings/preferences.h"

#include <QString>

namespace qb::test {

// One line that names every preference, so that a failed comparison shows
// which one differs.
inline QString describe(const Preferences &p)
{
    return QStringLiteral("MWS=%1 MWP=%2 ST=%3 EWS=%4 EWP=%5 Dir=[%6] Group=%7 Font=%8 AutoSave=%9 WordWrap=%10")
        .arg(p.RememberMWS)
        .arg(p.RememberMWP)
        .arg(p.MinimizeST)
        .arg(p.RememberEWS)
        .arg(p.RememberEWP)
        .arg(p.DefaultDir)
        .arg(p.ActiveGroup)
        .arg(p.EditorFontSize)
        .arg(p.AutoSave)
        .arg(p.WordWrap);
}

} // namespace qb::test
