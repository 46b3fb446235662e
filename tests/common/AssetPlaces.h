#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/InstallFolder.h"

namespace hoardlin::test {

// Sets an environment variable (or unsets it, for a null value) while the
// object lives, then puts back what stood before.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        set(value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

    void set(const QByteArray &value) const
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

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
    ScopedVariable m_dataHome;
    ScopedVariable m_dataDirs;
    QString m_install;
};

// A tenth of a second of silence as a WAV file: 16-bit mono PCM at 8 kHz.
inline QByteArray shortWav()
{
    const quint32 samples = 800;
    const quint32 dataSize = samples * 2;
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char *>(&little), 4);
    };
    const auto u16 = [&wav](quint16 value) {
        const quint16 little = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char *>(&little), 2);
    };
    wav.append("RIFF");
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // channels
    u32(8000); // samples a second
    u32(8000 * 2); // bytes a second
    u16(2); // bytes a frame
    u16(16); // bits a sample
    wav.append("data");
    u32(dataSize);
    wav.append(QByteArray(dataSize, '\0'));
    return wav;
}

} // namespace hoardlin::test
