// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file's keys, each declared once with its section, type,
// default and range; the user's preferences; and the window geometry that
// the main window and the editor both keep there.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringView>

#include <climits>
#include <optional>

namespace qb {

class IniFile;

struct BoolKey {
    QStringView section;
    QStringView name;
    bool defaultValue;
};

struct IntKey {
    QStringView section;
    QStringView name;
    int defaultValue;
    int minimum = INT_MIN;
    int maximum = INT_MAX;
    constexpr bool accepts(int value) const { return value >= minimum && value <= maximum; }
};

struct StringKey {
    QStringView section;
    QStringView name;
    QStringView defaultValue;
};

namespace keys {

inline constexpr QStringView General = u"General";
inline constexpr QStringView Editor = u"Editor";

inline constexpr BoolKey RememberMWS{General, u"RememberMWS", false}; // main window size and maximized state
inline constexpr BoolKey RememberMWP{General, u"RememberMWP", false}; // main window position
inline constexpr BoolKey MinimizeST{General, u"MinimizeST", false};   // closing the main window hides it in the tray
inline constexpr BoolKey RememberEWS{General, u"RememberEWS", false}; // editor size and maximized state
inline constexpr BoolKey RememberEWP{General, u"RememberEWP", false}; // editor position
inline constexpr StringKey DefaultDir{General, u"DefaultDir", u"Notes\\"};
inline constexpr IntKey ActiveGroup{General, u"ActiveGroup", 0};
// Our own keys, written only when the user changes them: the search box
// looks in the notes' text too, and ignores accents.
inline constexpr BoolKey SearchText{General, u"SearchText", false};
inline constexpr BoolKey SearchIgnoresAccents{General, u"SearchIgnoresAccents", false};
// The preferences dialog offers the sizes of this range; a size outside it
// in a hand-edited file is used as it stands.
inline constexpr IntKey EditorFontSize{Editor, u"EditorFontSize", 11, 10, 15};
inline constexpr BoolKey AutoSave{Editor, u"AutoSave", false};
inline constexpr BoolKey WordWrap{Editor, u"WordWrap", true};

} // namespace keys

bool readSetting(const IniFile &ini, const BoolKey &key);
int readSetting(const IniFile &ini, const IntKey &key);
QString readSetting(const IniFile &ini, const StringKey &key);
void writeSetting(IniFile &ini, const BoolKey &key, bool value);
void writeSetting(IniFile &ini, const IntKey &key, int value);
void writeSetting(IniFile &ini, const StringKey &key, const QString &value);

struct Preferences {
    bool rememberMainSize = false;       // RememberMWS
    bool rememberMainPosition = false;   // RememberMWP
    bool minimizeToTray = false;         // MinimizeST
    bool rememberEditorSize = false;     // RememberEWS
    bool rememberEditorPosition = false; // RememberEWP
    QString storeRoot;                   // DefaultDir: a prefix ending in a backslash
    int activeGroup = 0;
    int editorFontSize = 0;
    bool autoSave = false;
    bool wordWrap = false;
};

// Loads every preference with its default.
Preferences readPreferences(const IniFile &ini);
// The "General" keys, in the order they are stored.
void writeGeneralPreferences(IniFile &ini, const Preferences &p);
// The "Editor" keys.
void writeEditorPreferences(IniFile &ini, const Preferences &p);

// The search options (SearchText, SearchIgnoresAccents).
struct SearchOptions;
SearchOptions readSearchOptions(const IniFile &ini);
// Writes both keys; every other line of the file stays as it was.
void writeSearchOptions(IniFile &ini, const SearchOptions &options);

// --- window geometry ---------------------------------------------------------

// Where a window keeps its outer frame's position and size and whether it
// is maximized.
struct GeometryKeys {
    QStringView section;
    QStringView top, left, height, width, maximized;
};

inline constexpr GeometryKeys MainWindowGeometry{keys::General, u"MTop", u"MLeft", u"MHeight", u"MWidth",
                                                 u"WindowState"};
inline constexpr GeometryKeys EditorGeometry{keys::Editor, u"ETop", u"ELeft", u"EHeight", u"EWidth",
                                             u"WindowState"};

// What the file holds; a key that is missing or not a number is empty.
struct StoredGeometry {
    std::optional<int> top, left, height, width;
    bool maximized = false;
};

StoredGeometry readGeometry(const IniFile &ini, const GeometryKeys &keys);
// The outer position (top, left).
void writePosition(IniFile &ini, const GeometryKeys &keys, QPoint outerTopLeft);
// The outer size (height, width) and the maximized state.
void writeSize(IniFile &ini, const GeometryKeys &keys, QSize outerSize, bool maximized);

} // namespace qb
