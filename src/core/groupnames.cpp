#include "groupnames.h"

#include <QStringList>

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

bool sameGroupName(const QString &a, const QString &b)
{
    return lowerAscii(a) == lowerAscii(b);
}

namespace {

// The longest file name that common file systems take, in UTF-8 bytes.
constexpr qsizetype MaxFolderNameBytes = 255;

} // namespace

QString groupFolderProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("An empty name cannot name a group.");
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" cannot be a group name.").arg(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("A group name cannot contain \"/\" or \"\\\".");
    for (const QChar c : name) {
        if (c.unicode() < 32)
            return QStringLiteral("A group name cannot contain control characters.");
    }
    // Windows drops the dots and spaces that end a name: "Work." and "Work "
    // would be the folder "Work", and " .. " the store's parent. Refused on
    // every platform, so that a store means the same folders wherever it is.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("A group name cannot end with a dot or a space.");
    if (name.toUtf8().size() > MaxFolderNameBytes)
        return QStringLiteral("A group name cannot be longer than %1 bytes.").arg(MaxFolderNameBytes);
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
        return QStringLiteral("A group name cannot contain \"/\" or \"\\\".");
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("A group name cannot contain any of the characters < > : \" | ? * "
                                  "or control characters.");
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("A group name cannot end with a dot or a space.");
    return groupFolderProblem(name);
}

} // namespace qb
