// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The language of the windows: the program's own translation and Qt's
// (the buttons of its message boxes, the input box, the text boxes' menus),
// both built into the program.
//
// The program speaks the first language of the desktop's list of languages
// that it has a translation for, unless English comes before it; the
// environment variable QUILLBOX_LANGUAGE, when set, names the language
// instead ("en" for English, "de" for German).

#include <QLocale>
#include <QStringList>

namespace qb {

// The languages the program has a translation for, as "de", "pt_BR".
QStringList availableTranslations();

// Of these languages of a desktop (QLocale::uiLanguages(), "de-DE" or
// "de_DE"), the first one there is a translation for, as the translation
// names it; empty where English (the program's own language) comes first
// or none has one.
QString chooseTranslation(const QStringList &uiLanguages, const QStringList &available);

// The language the program speaks: QUILLBOX_LANGUAGE when set, else the
// locale's languages.
QString translationFor(const QLocale &system);

// Installs the translations for translationFor(system) into the
// application (which must exist), and returns that language; empty when
// the program speaks English. Qt's own translation is taken from Qt's
// translations folder, or from the copy built into the program.
QString installTranslations(const QLocale &system = QLocale::system());

} // namespace qb
