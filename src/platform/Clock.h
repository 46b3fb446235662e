#pragma once

#include <QDateTime>

namespace hoardlin {

// Where the program takes the current local date and time from.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The system's clock.
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A double for tests: stands at the moment it was last set to.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime &moment = {}) : m_moment(moment) {}
    QDateTime now() const override { return m_moment; }
    void set(const QDateTime &moment) { m_moment = moment; }

private:
    QDateTime m_moment;
};

// The clock in use; the system's unless a test set another (not owned).
const Clock &clock();
void setClock(const Clock *clock);

} // namespace hoardlin
