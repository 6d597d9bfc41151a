// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "inifile.h"
#include "textsearch.h"

namespace qb {

// The key's declared default goes to the reader, so a missing or unreadable value falls back to
// the default in keys:: and nowhere else.
bool readSetting(const IniFile &ini, const BoolKey &key)
{
    return ini.readBool(key.section, key.name, key.defaultValue);
}

// The key's minimum and maximum are not applied here: an EditorFontSize of 20 in a hand-edited
// file comes back as 20, not clamped to 10–15.
int readSetting(const IniFile &ini, const IntKey &key)
{
    return ini.readInteger(key.section, key.name, key.defaultValue);
}

// The default is a view on a literal and becomes an owned QString only for the call.
QString readSetting(const IniFile &ini, const StringKey &key)
{
    return ini.readString(key.section, key.name, key.defaultValue.toString());
}

void writeSetting(IniFile &ini, const BoolKey &key, bool value)
{
    ini.writeBool(key.section.toString(), key.name.toString(), value);
}

void writeSetting(IniFile &ini, const IntKey &key, int value)
{
    ini.writeInteger(key.section.toString(), key.name.toString(), value);
}

void writeSetting(IniFile &ini, const StringKey &key, const QString &value)
{
    ini.writeString(key.section.toString(), key.name.toString(), value);
}

Preferences readPreferences(const IniFile &ini)
{
    Preferences p;
    // Each field is read through its own key, so every preference has its declared default.
    p.rememberMainSize = readSetting(ini, keys::RememberMWS);
    p.rememberMainPosition = readSetting(ini, keys::RememberMWP);
    p.minimizeToTray = readSetting(ini, keys::MinimizeST);
    p.rememberEditorSize = readSetting(ini, keys::RememberEWS);
    p.rememberEditorPosition = readSetting(ini, keys::RememberEWP);
    p.storeRoot = readSetting(ini, keys::DefaultDir);
    p.activeGroup = readSetting(ini, keys::ActiveGroup);
    p.editorFontSize = readSetting(ini, keys::EditorFontSize);
    p.autoSave = readSetting(ini, keys::AutoSave);
    p.wordWrap = readSetting(ini, keys::WordWrap);
    return p;
}

// Seven "General" keys are written here; SearchText and SearchIgnoresAccents are not, so they
// reach the file only through writeSearchOptions().
void writeGeneralPreferences(IniFile &ini, const Preferences &p)
{
    writeSetting(ini, keys::RememberMWS, p.rememberMainSize);
    writeSetting(ini, keys::RememberMWP, p.rememberMainPosition);
    writeSetting(ini, keys::MinimizeST, p.minimizeToTray);
    writeSetting(ini, keys::RememberEWS, p.rememberEditorSize);
    writeSetting(ini, keys::RememberEWP, p.rememberEditorPosition);
    writeSetting(ini, keys::DefaultDir, p.storeRoot);
    writeSetting(ini, keys::ActiveGroup, p.activeGroup);
}

void writeEditorPreferences(IniFile &ini, const Preferences &p)
{
    writeSetting(ini, keys::EditorFontSize, p.editorFontSize);
    writeSetting(ini, keys::AutoSave, p.autoSave);
    writeSetting(ini, keys::WordWrap, p.wordWrap);
}

SearchOptions readSearchOptions(const IniFile &ini)
{
    SearchOptions o;
    o.textToo = readSetting(ini, keys::SearchText);
    o.ignoreAccents = readSetting(ini, keys::SearchIgnoresAccents);
    return o;
}

void writeSearchOptions(IniFile &ini, const SearchOptions &options)
{
    writeSetting(ini, keys::SearchText, options.textToo);
    writeSetting(ini, keys::SearchIgnoresAccents, options.ignoreAccents);
}

StoredGeometry readGeometry(const IniFile &ini, const GeometryKeys &keys)
{
    // A key that is absent gives an empty value without parsing; present text is handed to
    // parseIniInteger, which decides whether it counts as a number.
    auto integer = [&](QStringView name) -> std::optional<int> {
        const std::optional<QString> text = ini.value(keys.section, name);
        return text ? parseIniInteger(*text) : std::nullopt;
    };
    StoredGeometry g;
    g.top = integer(keys.top);
    g.left = integer(keys.left);
    g.height = integer(keys.height);
    g.width = integer(keys.width);
    // A missing maximized key reads as not maximized.
    g.maximized = ini.readBool(keys.section, keys.maximized, false);
    return g;
}

void writePosition(IniFile &ini, const GeometryKeys &keys, QPoint outerTopLeft)
{
    const QString section = keys.section.toString();
    // Top is the y coordinate and left the x: an outer top-left of (120, 40) writes top 40 and
    // left 120.
    ini.writeInteger(section, keys.top.toString(), outerTopLeft.y());
    ini.writeInteger(section, keys.left.toString(), outerTopLeft.x());
}

void writeSize(IniFile &ini, const GeometryKeys &keys, QSize outerSize, bool maximized)
{
    const QString section = keys.section.toString();
    ini.writeInteger(section, keys.height.toString(), outerSize.height());
    ini.writeInteger(section, keys.width.toString(), outerSize.width());
    // Both geometries name this key "WindowState" but in different sections, General and Editor,
    // so the main window and the editor never overwrite each other's.
    ini.writeBool(section, keys.maximized.toString(), maximized);
}

} // namespace qb
