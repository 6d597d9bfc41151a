// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the program keeps its settings file and where a relative store path
// leads, decided once at start.
//
// A portable copy (its folder is writable) keeps "Quillbox.ini" beside the
// executable, and a relative store path starts there too, whatever the
// working folder is: a copy started by a desktop launcher, a file manager or
// a terminal in another folder finds the same notes.
// An installed copy (its folder is not writable, or it is the folder the
// program was installed into) keeps the settings file in the user's
// configuration folder, and a relative store path starts in the user's data
// folder, so that the desktop's menu, a terminal and autostart all find the
// same notes.

#include <QString>

namespace qb {

struct Locations {
    bool installed = false;
    QString settingsPath; // the settings file, a native path
    QString storeBase;    // the folder a relative store path starts in; empty: the working folder

    // The store path the notebook uses for the one the settings file holds:
    // a relative path starts in storeBase, an absolute one stays. The
    // settings file keeps the text as it was.
    QString storeRoot(const QString &setting) const;
};

inline constexpr QStringView SettingsFileName = u"Quillbox.ini";

// The decision itself: appDir is the executable's folder, configDir and
// dataDir the user's folders for this program.
Locations decideLocations(const QString &appDir, bool portable, const QString &configDir, const QString &dataDir);

// Whether a copy in appDir is portable: it can write its folder, and that
// folder is not the one the program was installed into (which root can
// write, but where no settings file belongs). installedBinDir may be empty.
bool isPortableFolder(const QString &appDir, const QString &installedBinDir);

// The decision for this run, from the executable's folder and the user's
// folders (QStandardPaths::AppConfigLocation and AppDataLocation).
Locations locationsForThisRun(const QString &installedBinDir);

// Creates the folder of the settings file when it is missing; false when it
// cannot be made (the error then shows when the settings are written).
bool createSettingsFolder(const Locations &locations);

// Where drafts of unsaved text are kept, a native path: beside the settings
// file in a portable copy, in the user's data folder in an installed one
// ($XDG_DATA_HOME/Quillbox/Drafts); never in the store.
QString draftsFolder(const Locations &locations);

} // namespace qb
