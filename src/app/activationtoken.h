// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bringing the window forward for a second start on Wayland.

#include <QByteArray>
#include <QString>

namespace qb {

// While it lives, the activation token that a second start handed over is
// where Qt's Wayland platform looks for one when a window asks to be
// activated: this process's XDG_ACTIVATION_TOKEN variable, as a launcher sets
// it for a program it starts. Qt 6.4 takes the token nowhere else but through
// its private classes; it takes the variable out when it uses it, which needs
// a compositor with the xdg-activation protocol. Whatever is left goes when
// the scope ends, and a value the process had before comes back. On other
// platforms, or without a token, it does nothing.
//
// Activate the window within the scope, on the window's thread. The variable
// is set for that moment only; Qt's own reads and writes of the environment
// take one lock, and the program's worker threads (search, index writes) read
// no environment.
class ActivationTokenScope {
public:
    ActivationTokenScope(const QString &platformName, const QByteArray &token);
    ~ActivationTokenScope();
    ActivationTokenScope(const ActivationTokenScope &) = delete;
    ActivationTokenScope &operator=(const ActivationTokenScope &) = delete;

    // Whether the token was lent to the platform.
    bool lent() const { return m_lent; }

private:
    bool m_lent = false;
    bool m_hadValue = false;
    QByteArray m_earlier;
};

} // namespace qb
