#include "noteids.h"

#include "fserror.h"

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

NoteIdSequence::NoteIdSequence(const NoteIndex &notes)
{
    if (notes.isEmpty())
        return;
    const QString last = notes.id(notes.size() - 1);
    const std::optional<quint64> value = noteIdValue(last);
    if (!value)
        throw FsError(QStringLiteral("'%1' is not a valid integer value").arg(last));
    m_next = *value + 1;
    m_used.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i)
        m_used.insert(notes.id(i));
}

QString NoteIdSequence::next()
{
    for (; m_next <= MaxNoteId; ++m_next) {
        QString id = QString::number(m_next);
        if (!m_used.contains(id)) {
            ++m_next;
            return id;
        }
    }
    throw FsError(QStringLiteral("The group has no note number left: its notes use the numbers up to %1.")
                      .arg(MaxNoteId));
}

QString nextFreeNoteId(const NoteIndex &notes)
{
    return NoteIdSequence(notes).next();
}

} // namespace qb
