#pragma once

// The program's shared state: what the main window, the editor and the
// dialogs read and change. The main window owns one and hands it on by
// reference, so every test can build a fresh one.

#include "search.h"
#include "settings/preferences.h"
#include "store/helper.h"

namespace qb {

struct AppState {
    QString settingsPath; // the settings file beside the executable
    Preferences prefs;

    GArray Groups;
    NArray GroupNotes;
    ShownList ShownNotes;
    bool SearchActive = false;

    int SelectedNumber = 0;
    bool EditingExisting = false;
    bool FromClipboard = false;
    bool WasMaximized = false;

    // The editor's flags.
    bool EditorShowing = false;
    bool Modified = false;
    bool NewNoteSaved = false;

    Store store() const { return Store(prefs.DefaultDir); }
    bool hasActiveGroup() const { return prefs.ActiveGroup >= 0 && prefs.ActiveGroup < Groups.size(); }
    // The active group's name; raises FsError when no group is active.
    QString activeGroupName() const
    {
        if (!hasActiveGroup())
            throw FsError(QStringLiteral("There is no active group: the group index lists no groups."));
        return Groups[prefs.ActiveGroup];
    }
};

} // namespace qb
