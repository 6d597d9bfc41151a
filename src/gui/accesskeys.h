// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Access keys for the items of a menu, given as Windows gives them to a
// menu's items automatically: a caption that has its own '&' keeps it; every
// other caption takes the first letter or digit that no other item of the
// menu has taken, the first of its caption where it can.

#include <QStringList>

class QMenu;
class QWidget;

namespace qb {

// The access key a caption's own '&' marks, case-folded ("x" for "E&xit");
// empty where it marks none.
QString accessKeyOf(const QString &caption);

// The captions of one menu, in order, each with its access key marked by '&'
// ("&&" stands for a '&' shown as such). A caption without a free letter or
// digit stays as it is.
QStringList withAccessKeys(const QStringList &captions);

// Gives the items of this menu (separators aside) their access keys.
void assignAccessKeys(QMenu *menu);

// Gives the buttons, check boxes, radio buttons and the labels of the
// controls beside them (a label with a buddy) in this dialog their access
// keys by the same rule, in the order in which they were made. A caption
// that has its own '&' keeps it.
void assignAccessKeys(QWidget *dialog);

// The access keys that the captions of such controls in this window show,
// case-folded, one per caption that has one: a key found twice clashes.
QStringList accessKeysOf(const QWidget *window);

} // namespace qb
