// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfind.h"

#include <QChar>
#include <QStringMatcher>

#include <algorithm>

namespace qb {

bool isWordCharacter(char32_t ucs4)
{
    return QChar::isLetterOrNumber(ucs4) || QChar::isMark(ucs4)
        || QChar::category(ucs4) == QChar::Punctuation_Connector;
}

namespace {

// The character that ends just before pos, surrogate pairs joined.
char32_t characterBefore(QStringView text, qsizetype pos)
{
    const QChar low = text[pos - 1];
    if (low.isLowSurrogate() && pos >= 2 && text[pos - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[pos - 2], low);
    return low.unicode();
}

// The character that starts at pos, surrogate pairs joined.
char32_t characterAt(QStringView text, qsizetype pos)
{
    const QChar high = text[pos];
    if (high.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[pos + 1]);
    return high.unicode();
}

} // namespace

bool isWordBoundary(QStringView text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return true;
    return !(isWordCharacter(characterBefore(text, pos)) && isWordCharacter(characterAt(text, pos)));
}

namespace {

struct Search {
    QStringView text;
    qsizetype length;
    QStringMatcher matcher;
    bool wholeWord;

    bool accepts(qsizetype pos) const
    {
        return !wholeWord || (isWordBoundary(text, pos) && isWordBoundary(text, pos + length));
    }

    // The first accepted match that starts at or after from.
    qsizetype firstFrom(qsizetype from) const
    {
        for (qsizetype p = matcher.indexIn(text, from); p >= 0; p = matcher.indexIn(text, p + 1)) {
            if (accepts(p))
                return p;
        }
        return -1;
    }

    // The accepted match that starts latest among those ending at or
    // before limit. The text before limit is scanned forwards in blocks
    // taken from the limit backwards, each block twice the size of the one
    // before, so the cost stays linear in the distance to the match.
    qsizetype lastEndingBy(qsizetype limit) const
    {
        qsizetype latestStart = limit - length;
        qsizetype block = 4096;
        while (latestStart >= 0) {
            const qsizetype first = std::max<qsizetype>(0, latestStart - block + 1);
            const QStringView window = text.sliced(first, latestStart - first + length);
            qsizetype found = -1;
            for (qsizetype p = matcher.indexIn(window, 0); p >= 0; p = matcher.indexIn(window, p + 1)) {
                if (accepts(first + p))
                    found = first + p;
            }
            if (found >= 0)
                return found;
            latestStart = first - 1;
            block = std::min<qsizetype>(block * 2, qsizetype(1) << 22);
        }
        return -1;
    }
};

} // namespace

qsizetype findInText(QStringView text, QStringView what, qsizetype selectionStart, qsizetype selectionLength,
                     const FindOptions &options)
{
    if (what.isEmpty() || what.size() > text.size())
        return -1;
    selectionStart = std::clamp<qsizetype>(selectionStart, 0, text.size());
    selectionLength = std::clamp<qsizetype>(selectionLength, 0, text.size() - selectionStart);

    const Search search{text, what.size(),
                        QStringMatcher(what, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
                        options.wholeWord};
    if (options.down)
        return search.firstFrom(selectionLength > 0 ? selectionStart + selectionLength : 0);
    return search.lastEndingBy(selectionStart);
}

} // namespace qb
