// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's find against a plain reference that tries every position:
// down, the first match at or after the selection's end (the text's start
// without a selection); up, the latest match that ends at or before the
// selection's start; whole word, a match whose both ends lie between
// characters that are not both word characters.
//
// Input: a flags byte (1 down, 2 match case, 4 whole word, 8 UTF-16 text),
// the selection's start and length (two bytes each, little-endian), the
// length of the find text in characters (one byte), then the find text
// followed by the text, in UTF-8 (or UTF-16LE with flag 8, where lone
// surrogates can occur in the text).

#include "fuzzcheck.h"
#include "textfind.h"

#include <algorithm>
#include <cstdint>

using namespace qb;
using qb::fuzz::units;

namespace {

// The character ending just before pos, and the one starting at pos, a
// surrogate pair taken as one.
char32_t before(QStringView t, qsizetype pos)
{
    if (pos >= 2 && t[pos - 1].isLowSurrogate() && t[pos - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(t[pos - 2], t[pos - 1]);
    return t[pos - 1].unicode();
}

char32_t at(QStringView t, qsizetype pos)
{
    if (pos + 1 < t.size() && t[pos].isHighSurrogate() && t[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(t[pos], t[pos + 1]);
    return t[pos].unicode();
}

bool boundary(QStringView t, qsizetype pos)
{
    return pos == 0 || pos == t.size() || !(isWordCharacter(before(t, pos)) && isWordCharacter(at(t, pos)));
}

bool matchesAt(QStringView text, QStringView what, qsizetype p, const FindOptions &o)
{
    if (p < 0 || p + what.size() > text.size())
        return false;
    if (text.sliced(p, what.size()).compare(what, o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
        return false;
    return !o.wholeWord || (boundary(text, p) && boundary(text, p + what.size()));
}

qsizetype reference(QStringView text, QStringView what, qsizetype selStart, qsizetype selLength, const FindOptions &o)
{
    if (what.isEmpty())
        return -1;
    selStart = std::clamp<qsizetype>(selStart, 0, text.size());
    selLength = std::clamp<qsizetype>(selLength, 0, text.size() - selStart);
    if (o.down) {
        for (qsizetype p = selLength > 0 ? selStart + selLength : 0; p + what.size() <= text.size(); ++p)
            if (matchesAt(text, what, p, o))
                return p;
        return -1;
    }
    for (qsizetype p = selStart - what.size(); p >= 0; --p)
        if (matchesAt(text, what, p, o))
            return p;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const uint8_t flags = data[0];
    const qsizetype selStart = data[1] | (data[2] << 8);
    const qsizetype selLength = data[3] | (data[4] << 8);
    const qsizetype whatLength = data[5];
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 6), qsizetype(size - 6));
    const QString all = (flags & 8) ? QString(reinterpret_cast<const QChar *>(rest.data()), rest.size() / 2)
                                    : QString::fromUtf8(rest);
    const QString what = all.first(std::min(whatLength, all.size()));
    const QString text = all.sliced(what.size());
    // The find text is what a person typed or pasted into the find dialog:
    // whole characters. (Half a surrogate pair is no find text; Qt's
    // case-insensitive matcher never finds one inside a pair.)
    for (qsizetype i = 0; i < what.size(); ++i) {
        if (what[i].isHighSurrogate() && i + 1 < what.size() && what[i + 1].isLowSurrogate())
            ++i;
        else if (what[i].isSurrogate())
            return 0;
    }

    FindOptions o;
    o.down = flags & 1;
    o.matchCase = flags & 2;
    o.wholeWord = flags & 4;
    const qsizetype found = findInText(text, what, selStart, selLength, o);
    const qsizetype expected = reference(text, what, selStart, selLength, o);
    FUZZ_CHECK(found == expected, "text: " + units(text) + "\nfind: " + units(what) + "\nselection "
                                      + QByteArray::number(selStart) + "+" + QByteArray::number(selLength) + " flags "
                                      + QByteArray::number(flags) + ": found " + QByteArray::number(found)
                                      + ", expected " + QByteArray::number(expected));
    return 0;
}
