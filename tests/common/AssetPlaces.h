#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/InstallFolder.h"

namespace hoardlin::test {

// The three places the program looks for its pictures and music, each a
// folder of its own in a fresh temporary folder: the user's ("home":
// XDG_DATA_HOME/hoardlin), two of the system's ("system1", "system2":
// XDG_DATA_DIRS, in that order, each with "hoardlin") and the installation
// folder ("install"). Nothing is made in them until a file is put there.
// Keep the object alive.
class AssetPlaces {
public:
    AssetPlaces()
        : m_dataHome("XDG_DATA_HOME", QFile::encodeName(root() + QStringLiteral("/data-home")))
        , m_dataDirs("XDG_DATA_DIRS", QFile::encodeName(root() + QStringLiteral("/system1:") + root() +
                                                          QStringLiteral("/system2")))
        , m_install(installFolder())
    {
        setInstallFolder(root() + QStringLiteral("/install"));
    }
    ~AssetPlaces() { setInstallFolder(m_install); }
    AssetPlaces(const AssetPlaces &) = delete;
    AssetPlaces &operator=(const AssetPlaces &) = delete;

    QString root() const { return m_dir.path(); }

    // The folder of a place by its name above.
    QString folder(const QString &place) const
    {
        if (place == QLatin1String("home"))
            return root() + QStringLiteral("/data-home/hoardlin");
        if (place == QLatin1String("install"))
            return root() + QStringLiteral("/install");
        return root() + QLatin1Char('/') + place + QStringLiteral("/hoardlin");
    }

    // Puts bytes under a name of a place ("Images/a.jpg"), making its folders.
    bool put(const QString &place, const QString &name, const QByteArray &bytes) const
    {
        const QString path = folder(place) + QLatin1Char('/') + name;
        if (!QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/')))))
            return false;
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
    EnvironmentSetting m_dataHome;
    EnvironmentSetting m_dataDirs;
    QString m_install;
};

} // namespace hoardlin::test
