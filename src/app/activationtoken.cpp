// SPDX-License-Identifier: GPL-3.0-or-later
#include "activationtoken.h"

#include <QLoggingCategory>

namespace qb {

namespace {

// The category shows warnings only by default, so the qCDebug lines below print only when it is
// enabled.
Q_LOGGING_CATEGORY(lcActivation, "quillbox.activation", QtWarningMsg)

constexpr char Variable[] = "XDG_ACTIVATION_TOKEN";

} // namespace

ActivationTokenScope::ActivationTokenScope(const QString &platformName, const QByteArray &token)
{
    if (token.isEmpty()) {
        qCDebug(lcActivation, "handover without an activation token");
        return;
    }
    // "wayland", and its variants such as "wayland-egl".
    if (!platformName.startsWith(QLatin1String("wayland"))) {
        qCDebug(lcActivation, "activation token not used on platform %s: %s", qPrintable(platformName),
                token.constData());
        return;
    }
    // Both the old value and whether the variable was set at all are kept, so a variable that was
    // set but empty comes back empty instead of being removed.
    m_hadValue = qEnvironmentVariableIsSet(Variable);
    m_earlier = qgetenv(Variable);
    m_lent = qputenv(Variable, token);
    qCDebug(lcActivation, "activation token lent to platform %s: %s", qPrintable(platformName), token.constData());
}

ActivationTokenScope::~ActivationTokenScope()
{
    if (!m_lent)
        return;
    // If the variable is still set, Qt did not consume the token, which is only reported before
    // the old state is restored.
    if (qEnvironmentVariableIsSet(Variable))
        qCDebug(lcActivation, "activation token not taken by the platform (no xdg-activation)");
    if (m_hadValue)
        qputenv(Variable, m_earlier);
    else
        qunsetenv(Variable);
}

} // namespace qb
