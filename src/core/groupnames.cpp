// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupnames.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace qb {

QString trimmedName(const QString &typed)
{
    qsizetype b = 0, e = typed.size();
    while (b < e && typed[b].unicode() <= 32)
        ++b;
    while (e > b && typed[e - 1].unicode() <= 32)
        --e;
    return typed.mid(b, e - b);
}

QString lowerAscii(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

namespace {

// Each UTF-16 unit upper-cased on its own, as Windows' file systems compare names.
QString upperUnits(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

// The name matched caselessly in full: decomposed, then folded. Qt folds
// each character to one; upper-casing in between brings in the folds to
// more than one ("ß" and "ẞ" to "ss", "ﬀ" to "ff"), and decomposing first
// those of letters with marks ("İ" to "i" and U+0307).
QString caselessForm(const QString &name)
{
    return name.normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .toUpper()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_D);
}

} // namespace

bool sameGroupName(const QString &a, const QString &b)
{
    return a == b || upperUnits(a) == upperUnits(b) || caselessForm(a) == caselessForm(b);
}

std::vector<qsizetype> sameFoldersAbove(const QStringList &names)
{
    // Each form of each name once: the first usable line that has it.
    QHash<QString, qsizetype> firstUpper, firstCaseless;
    std::vector<qsizetype> above(size_t(names.size()), -1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString upper = upperUnits(names[i]);
        const QString caseless = caselessForm(names[i]);
        const qsizetype byUpper = firstUpper.value(upper, -1);
        const qsizetype byCaseless = firstCaseless.value(caseless, -1);
        above[size_t(i)] = byUpper < 0 ? byCaseless : byCaseless < 0 ? byUpper : std::min(byUpper, byCaseless);
        // Only a line that is used takes its folder: neither form of an
        // earlier one is taken, else it would have been found.
        if (above[size_t(i)] < 0 && groupFolderProblem(names[i]).isEmpty()) {
            firstUpper.insert(upper, i);
            firstCaseless.insert(caseless, i);
        }
    }
    return above;
}

namespace {

// The longest file name that common file systems take, in UTF-8 bytes.
constexpr qsizetype MaxFolderNameBytes = 255;

} // namespace

QString groupFolderProblem(const QString &name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("GroupNames", "An empty name cannot name a group.");
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" cannot be a group name.").arg(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QCoreApplication::translate("GroupNames", "A group name cannot contain \"/\" or \"\\\".");
    for (const QChar c : name) {
        if (c.unicode() < 32)
            return QCoreApplication::translate("GroupNames", "A group name cannot contain control characters.");
    }
    // Windows drops the dots and spaces that end a name: "Work." and "Work "
    // would be the folder "Work", and " .. " the store's parent. Refused on
    // every platform, so that a store means the same folders wherever it is.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QCoreApplication::translate("GroupNames", "A group name cannot end with a dot or a space.");
    if (name.toUtf8().size() > MaxFolderNameBytes)
        return QCoreApplication::translate("GroupNames", "A group name cannot be longer than %1 bytes.")
            .arg(MaxFolderNameBytes);
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return r;
    }();
    const QString stem = name.section(u'.', 0, 0).trimmed();
    if (reserved.contains(stem, Qt::CaseInsensitive))
        return QStringLiteral("\"%1\" is reserved for a device by Windows and cannot be a group name.").arg(name);
    return {};
}

QString groupNameProblem(const QString &name)
{
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" cannot be a group name.").arg(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QCoreApplication::translate("GroupNames", "A group name cannot contain \"/\" or \"\\\".");
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return QCoreApplication::translate("GroupNames",
                                               "A group name cannot contain any of the characters < > : \" | ? * "
                                               "or control characters.");
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QCoreApplication::translate("GroupNames", "A group name cannot end with a dot or a space.");
    return groupFolderProblem(name);
}

} // namespace qb
