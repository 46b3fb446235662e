// A library of another user's that Qt takes for a platform theme plugin
// (its keys are the names of the themes Qt asks for on X), which Qt looks
// for in the folder -platformpluginpath names too: as it is loaded, before
// Qt asks anything of it, it writes beside itself who loaded it ("loaded as
// uid N"). Qt then finds no theme in it and goes on as before.
#include <QObject>
#include <QtPlugin>

#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

[[gnu::constructor]] void markWhoLoadedIt()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&markWhoLoadedIt), &info) == 0 || !info.dli_fname)
        return;
    std::string marker = info.dli_fname;
    marker = marker.substr(0, marker.rfind('/') + 1) + "loaded";
    const int handle = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (handle < 0)
        return;
    const std::string line = "loaded as uid " + std::to_string(::geteuid()) + "\n";
    (void)!::write(handle, line.data(), line.size());
    ::close(handle);
}

} // namespace

class HerPlatformPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "HerPlatformPlugin.json")
};

#include "HerPlatformPlugin.moc"
