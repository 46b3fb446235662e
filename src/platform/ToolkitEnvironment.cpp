#include "platform/ToolkitEnvironment.h"

#include <optional>

#include "platform/MediaPlayer.h"

namespace hoardlin {
namespace {

// Written once, before any thread; only read after.
std::optional<QProcessEnvironment> &asStarted()
{
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

} // namespace

void setTheToolkitsEnvironment()
{
    if (asStarted())
        return;
    asStarted() = QProcessEnvironment::systemEnvironment();
    QList<EnvironmentVariable> settings{{"NO_AT_BRIDGE", "1"}};
    settings += mediaBackendVariables();
    for (const EnvironmentVariable &setting : std::as_const(settings))
        qputenv(setting.name.constData(), setting.value);
}

QProcessEnvironment childrensEnvironment()
{
    return asStarted() ? *asStarted() : QProcessEnvironment::systemEnvironment();
}

} // namespace hoardlin
