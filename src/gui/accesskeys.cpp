// SPDX-License-Identifier: GPL-3.0-or-later
#include "accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSet>

namespace qb {

namespace {

// The position of the character a caption's own '&' marks, or -1.
qsizetype ownAccessKey(const QString &caption)
{
    // The loop stops one short of the end, so a '&' in the last place marks nothing. For "a&&b&c"
    // the pair at 1 is skipped, and the '&' at 4 gives 5, the 'c'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return i + 1;
        ++i; // "&&" shows one '&'
    }
    return -1;
}

// Only letters and digits qualify, so spaces and punctuation are never given a key.
bool canBeAccessKey(QChar c)
{
    return c.isLetterOrNumber();
}

// The controls whose captions show an access key, in the order in which
// they were made: buttons of every kind, and labels that name a control.
QList<QWidget *> captionedControls(const QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(w))
            out << w;
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            out << w;
    }
    return out;
}

QString captionOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    // Only labels reach this cast, since captionedControls() returns buttons and labels with a
    // buddy and nothing else.
    return static_cast<const QLabel *>(w)->text();
}

} // namespace

QStringList withAccessKeys(const QStringList &captions)
{
    // Keys marked in the captions themselves are taken first, wherever
    // their items stand.
    QSet<QString> taken;
    // Keys are case-folded, so "A" and "a" clash. Two captions that mark the same key themselves
    // both keep it; this pass does not settle that.
    for (const QString &caption : captions) {
        if (const qsizetype at = ownAccessKey(caption); at >= 0)
            taken.insert(QString(caption[at]).toCaseFolded());
    }
    QStringList out;
    out.reserve(captions.size());
    for (const QString &caption : captions) {
        QString marked = caption;
        // A caption with its own key is kept unchanged.
        if (ownAccessKey(caption) < 0) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                if (caption[i] == u'&') {
                    // Here every '&' starts a "&&", so both characters are passed over. A lone '&'
                    // at the end steps past the end and ends the loop.
                    ++i; // the second '&' of a "&&"
                    continue;
                }
                const QString key = QString(caption[i]).toCaseFolded();
                if (!canBeAccessKey(caption[i]) || taken.contains(key))
                    continue;
                taken.insert(key);
                // Nothing has been inserted before i yet, so i is the same place in `marked` as in
                // the caption. If 'F' is taken, "Fish" becomes "F&ish".
                marked.insert(i, u'&');
                break;
            }
        }
        out << marked;
    }
    return out;
}

void assignAccessKeys(QWidget *dialog)
{
    const QList<QWidget *> controls = captionedControls(dialog);
    QStringList captions;
    for (const QWidget *w : controls)
        captions << captionOf(w);
    const QStringList marked = withAccessKeys(captions);
    // `marked` has one caption per control, in the same order, so the indices line up.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (auto *b = qobject_cast<QAbstractButton *>(controls[i]))
            b->setText(marked[i]);
        else
            static_cast<QLabel *>(controls[i])->setText(marked[i]);
    }
}

QStringList accessKeysOf(const QWidget *window)
{
    QStringList keys;
    for (const QWidget *w : captionedControls(window)) {
        const QString caption = captionOf(w);
        if (const qsizetype at = ownAccessKey(caption); at >= 0)
            keys << QString(caption[at]).toCaseFolded();
    }
    return keys;
}

void assignAccessKeys(QMenu *menu)
{
    QList<QAction *> items;
    QStringList captions;
    for (QAction *a : menu->actions()) {
        // Separators take no key and do not use up a letter.
        if (a->isSeparator())
            continue;
        items << a;
        captions << a->text();
    }
    const QStringList marked = withAccessKeys(captions);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setText(marked[i]);
}

QString accessKeyOf(const QString &caption)
{
    const qsizetype at = ownAccessKey(caption);
    return at < 0 ? QString() : QString(caption[at]).toCaseFolded();
}

} // namespace qb
