#pragma once

// The user's preferences and where they live in the settings file.

#include <QString>

namespace qb {

class IniFile;

inline const QString SectionGeneral = QStringLiteral("General");
inline const QString SectionEditor = QStringLiteral("Editor");

struct Preferences {
    bool RememberMWS = false; // main window size and maximized state
    bool RememberMWP = false; // main window position
    bool MinimizeST = false;  // closing the main window hides it in the tray
    bool RememberEWS = false; // editor size and maximized state
    bool RememberEWP = false; // editor position
    QString DefaultDir;       // the store root, a prefix ending in a backslash
    int ActiveGroup = 0;
    int EditorFontSize = 0;
    bool AutoSave = false;
    bool WordWrap = false;
};

// Loads every preference with its default.
void readPreferences(const IniFile &ini, Preferences &p);
// The "General" keys, in the order they are stored.
void writeGeneralPreferences(IniFile &ini, const Preferences &p);
// The "Editor" keys.
void writeEditorPreferences(IniFile &ini, const Preferences &p);

} // namespace qb
