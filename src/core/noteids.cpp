// SPDX-License-Identifier: GPL-3.0-or-later
#include "noteids.h"

#include "fserror.h"

#include <QCoreApplication>

#include <algorithm>

namespace qb {

std::optional<quint64> noteIdValue(QStringView id)
{
    if (id.isEmpty() || id.size() > 64)
        return std::nullopt;
    if (!std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    while (id.size() > 1 && id.front() == u'0')
        id = id.sliced(1);
    if (id.size() > 18)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : id)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

bool isNoteId(QStringView id)
{
    return noteIdValue(id).has_value();
}

namespace {

// The value of an id as QString::number writes numbers (ASCII digits, no
// leading zero), or nothing.
std::optional<quint64> plainNumber(QByteArrayView id)
{
    if (id.isEmpty() || id.size() > 18 || (id.front() == '0' && id.size() > 1))
        return std::nullopt;
    quint64 value = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    return value;
}

} // namespace

NoteIdSequence::NoteIdSequence(const NoteIndex &notes)
{
    if (notes.isEmpty())
        return;
    const QString last = notes.id(notes.size() - 1);
    const std::optional<quint64> value = noteIdValue(last);
    if (!value)
        throw FsError(QCoreApplication::translate("NoteIds", "'%1' is not a valid integer value").arg(last));
    m_next = *value + 1;
    // next() writes its numbers as QString::number does, from m_next on:
    // only ids of that form and at least that large can be in its way, and
    // none of them has fewer digits.
    const qsizetype digits = QByteArray::number(m_next).size();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QByteArrayView id = notes.idUtf8(i);
        if (id.size() < digits)
            continue;
        if (const std::optional<quint64> used = plainNumber(id); used && *used >= m_next)
            m_used.push_back(*used);
    }
    std::sort(m_used.begin(), m_used.end());
}

QString NoteIdSequence::next()
{
    for (; m_next <= MaxNoteId; ++m_next)
        if (!std::binary_search(m_used.begin(), m_used.end(), m_next))
            return QString::number(m_next++);
    throw FsError(
        QCoreApplication::translate("NoteIds", "The group has no note number left: its notes use the numbers up to %1.")
            .arg(MaxNoteId));
}

QString nextFreeNoteId(const NoteIndex &notes)
{
    return NoteIdSequence(notes).next();
}

} // namespace qb
