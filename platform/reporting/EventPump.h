#pragma once
// Keeps the program answering while a long report run works on the user
// interface thread. The run reports every row; handling the waiting events
// after each of them would repaint every control that follows the run's
// cursor once per row, so events are handled by time instead: as soon as a
// handling is due, and never more than kInterval after the last one.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace reporting {

class EventPump {
public:
    static constexpr qint64 kInterval = 30; // milliseconds, well under the 50 a user notices

    EventPump() { m_last.start(); }

    // Whether a handling is due now.
    bool Due() const { return m_last.elapsed() >= kInterval; }

    // Handles the waiting events when due; true when it did.
    bool operator()() {
        if (!Due())
            return false;
        Now();
        return true;
    }

    // Handles the waiting events at once.
    void Now() {
        QCoreApplication::processEvents();
        m_last.restart();
    }

private:
    QElapsedTimer m_last;
};

} // namespace reporting
