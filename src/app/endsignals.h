// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SIGTERM and SIGHUP, as a Qt signal on the main thread, so that the
// program can end as its exit commands do instead of dying mid-sentence.
//
// The handler only writes the signal's number to one end of a socket pair
// (the self-pipe trick: write() is safe in a signal handler); a socket
// notifier reads it from the event loop. Where there are no such signals
// (Windows), this listens to nothing.

#include <QObject>

class QSocketNotifier;

namespace qb {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Takes SIGTERM and SIGHUP over; one object at a time.
    explicit EndSignals(QObject *parent = nullptr);
    // Gives the signals back to the handlers they had before.
    ~EndSignals() override;

    bool isListening() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qb
