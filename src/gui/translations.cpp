// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace qb {

namespace {

// Where the build puts the compiled translations, the program's and Qt's.
const QString ResourceFolder = QStringLiteral(":/i18n");
const QString ProgramPrefix = QStringLiteral("quillbox_");

// "de-DE" and "de_DE" alike, as the files name them.
QString fileLanguage(QString language)
{
    language.replace(u'-', u'_');
    return language;
}

} // namespace

QStringList availableTranslations()
{
    QStringList languages;
    const QStringList files =
        QDir(ResourceFolder).entryList({ProgramPrefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        languages << file.mid(ProgramPrefix.size(), file.size() - ProgramPrefix.size() - 3);
    return languages;
}

QString chooseTranslation(const QStringList &uiLanguages, const QStringList &available)
{
    for (const QString &wanted : uiLanguages) {
        const QString full = fileLanguage(wanted);
        const QString language = full.section(u'_', 0, 0);
        // The most exact name first: "pt_BR" before "pt".
        for (const QString &name : {full, language}) {
            for (const QString &translation : available) {
                if (translation.compare(name, Qt::CaseInsensitive) == 0)
                    return translation;
            }
        }
        // English is the language the texts are written in.
        if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return QString();
    }
    return QString();
}

QString translationFor(const QLocale &system)
{
    const QString forced = qEnvironmentVariable("QUILLBOX_LANGUAGE").trimmed();
    if (!forced.isEmpty())
        return chooseTranslation({forced}, availableTranslations());
    return chooseTranslation(system.uiLanguages(), availableTranslations());
}

QString installTranslations(const QLocale &system)
{
    const QString language = translationFor(system);
    if (language.isEmpty())
        return language;
    auto *program = new QTranslator(QCoreApplication::instance());
    if (program->load(ProgramPrefix + language, ResourceFolder))
        QCoreApplication::installTranslator(program);
    // Qt's own: the installed one suits the Qt the program runs on; the copy
    // built in serves where Qt's folder has none (a portable copy).
    auto *qt = new QTranslator(QCoreApplication::instance());
    const QString qtName = QStringLiteral("qtbase_") + language;
    if (qt->load(qtName, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) || qt->load(qtName, ResourceFolder))
        QCoreApplication::installTranslator(qt);
    return language;
}

} // namespace qb
