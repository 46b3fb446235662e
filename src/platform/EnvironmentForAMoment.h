#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace hoardlin {

// Sets environment variables until it goes (or until putBack()), then puts
// back what was there: for what a library reads as it starts, which no
// program this one starts is to inherit.
class EnvironmentForAMoment {
public:
    EnvironmentForAMoment() = default;
    EnvironmentForAMoment(const EnvironmentForAMoment &) = delete;
    EnvironmentForAMoment &operator=(const EnvironmentForAMoment &) = delete;
    ~EnvironmentForAMoment() { putBack(); }

    void set(const char *name, const QByteArray &value)
    {
        m_before.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }

    // Each variable as it was before set(), the last set first.
    void putBack()
    {
        for (auto it = m_before.crbegin(); it != m_before.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
        m_before.clear();
    }

private:
    struct Before {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Before> m_before;
};

} // namespace hoardlin
