// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings.h"

#include <QString>

namespace qb::test {

// One line that names every preference, so that a failed comparison shows
// which one differs.
inline QString describe(const Preferences &p)
{
    return QStringLiteral("MWS=%1 MWP=%2 ST=%3 EWS=%4 EWP=%5 Dir=[%6] Group=%7 Font=%8 AutoSave=%9 WordWrap=%10")
        .arg(p.rememberMainSize)
        .arg(p.rememberMainPosition)
        .arg(p.minimizeToTray)
        .arg(p.rememberEditorSize)
        .arg(p.rememberEditorPosition)
        .arg(p.storeRoot)
        .arg(p.activeGroup)
        .arg(p.editorFontSize)
        .arg(p.autoSave)
        .arg(p.wordWrap);
}

} // namespace qb::test
