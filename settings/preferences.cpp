/*
 * Maps Preferences to and from the settings file. One reader loads every key of both sections with
 * its default. Two writers store the "General" and "Editor" keys separately, so a caller can write
 * one section without the other.
 */
#include "preferences.h"

#include "inifile.h"

namespace qb {

// Each field is overwritten in turn, and a missing key gives the default written beside it:
// DefaultDir becomes "Notes\" and EditorFontSize becomes 11.
void readPreferences(const IniFile &ini, Preferences &p)
{
    p.RememberMWS = ini.readBool(SectionGeneral, u"RememberMWS", false);
    p.RememberMWP = ini.readBool(SectionGeneral, u"RememberMWP", false);
    p.MinimizeST = ini.readBool(SectionGeneral, u"MinimizeST", false);
    p.RememberEWS = ini.readBool(SectionGeneral, u"RememberEWS", false);
    p.RememberEWP = ini.readBool(SectionGeneral, u"RememberEWP", false);
    p.DefaultDir = ini.readString(SectionGeneral, u"DefaultDir", QStringLiteral("Notes\\"));
    p.ActiveGroup = ini.readInteger(SectionGeneral, u"ActiveGroup", 0);
    p.EditorFontSize = ini.readInteger(SectionEditor, u"EditorFontSize", 11);
    p.AutoSave = ini.readBool(SectionEditor, u"AutoSave", false);
    p.WordWrap = ini.readBool(SectionEditor, u"WordWrap", true);
}

// ActiveGroup is stored with the general keys even though the preferences dialog has no control
// for it.
void writeGeneralPreferences(IniFile &ini, const Preferences &p)
{
    ini.writeBool(SectionGeneral, QStringLiteral("RememberMWS"), p.RememberMWS);
    ini.writeBool(SectionGeneral, QStringLiteral("RememberMWP"), p.RememberMWP);
    ini.writeBool(SectionGeneral, QStringLiteral("MinimizeST"), p.MinimizeST);
    ini.writeBool(SectionGeneral, QStringLiteral("RememberEWS"), p.RememberEWS);
    ini.writeBool(SectionGeneral, QStringLiteral("RememberEWP"), p.RememberEWP);
    ini.writeString(SectionGeneral, QStringLiteral("DefaultDir"), p.DefaultDir);
    ini.writeInteger(SectionGeneral, QStringLiteral("ActiveGroup"), p.ActiveGroup);
}

void writeEditorPreferences(IniFile &ini, const Preferences &p)
{
    ini.writeInteger(SectionEditor, QStringLiteral("EditorFontSize"), p.EditorFontSize);
    ini.writeBool(SectionEditor, QStringLiteral("AutoSave"), p.AutoSave);
    ini.writeBool(SectionEditor, QStringLiteral("WordWrap"), p.WordWrap);
}

} // namespace qb
