// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own icon (a quill over a note card), in every size the
// build renders from data/icons/quillbox.svg: the icon of every window, of
// the tray and of the About box.

#include <QIcon>

namespace qb {

QIcon applicationIcon();

} // namespace qb
