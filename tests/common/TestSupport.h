#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin::test {

// Points XDG_STATE_HOME at a folder still to be made in a fresh temporary
// folder, so that the copies a test leaves there are its own. Keep the object
// alive.
class TempStateHome {
public:
    TempStateHome()
        : m_old(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(path()));
    }
    ~TempStateHome() { qputenv("XDG_STATE_HOME", m_old); }
    TempStateHome(const TempStateHome &) = delete;
    TempStateHome &operator=(const TempStateHome &) = delete;

    QString path() const { return m_dir.path() + QStringLiteral("/state"); }
    // Where the program keeps the copies that find no room beside their file.
    QString copiesFolder() const { return path() + QStringLiteral("/DediredoHoardlin"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// A temporary folder in the system's own (/tmp), which every user can reach.
// A test's temporary folder lies in the build tree, and so perhaps in a home
// folder no one else may enter (root's is 0700) or that the test hides: what a
// child running as another user must reach, or what must stay in reach while
// the home folder is hidden, goes here.
class SystemTempDir : public QTemporaryDir {
public:
    SystemTempDir()
        : QTemporaryDir(QStringLiteral("/tmp/hoardlin-test-XXXXXX"))
    {
    }
};

// Points XDG_DATA_HOME at a fresh temporary folder, so that the data folder of
// the program under test is never a real user's, and XDG_STATE_HOME beside
// it; the folder is made in the test's temporary folder, or in the one given.
// Call before anything asks for the data folder (e.g. in initTestCase or
// init). Keep the object alive.
class TempDataHome {
public:
    TempDataHome() { use(); }
    explicit TempDataHome(const QString &in)
        : m_dir(in + QStringLiteral("/data-XXXXXX"))
    {
        use();
    }
    QString path() const { return m_dir.path(); }
    QString dataFolder() const { return m_dir.path() + QStringLiteral("/DediredoHoardlin/"); }
    bool makeDataFolder() const { return QDir().mkpath(dataFolder()); }
    QString copiesFolder() const { return m_state.copiesFolder(); }

private:
    void use()
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
    }

    QTemporaryDir m_dir;
    TempStateHome m_state;
};

// What stands under the name (a link followed); all zero, with no type,
// where nothing does.
inline struct stat statOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info = {};
    return info;
}

// The names of the files in a folder, hidden ones included, sorted.
inline QStringList everyFileIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// The same for a path named in the system's bytes (which may be no UTF-8):
// a new file, made for the user alone.
inline bool writeNewFileAt(const QByteArray &path, const QByteArray &bytes)
{
    QFile f;
    const int handle = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return handle >= 0 && f.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
        f.write(bytes) == bytes.size();
}

inline QByteArray readBytesAt(const QByteArray &path)
{
    QFile f;
    const int handle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0 || !f.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "(cannot be read)";
    return f.readAll();
}

// Sets an environment variable (or takes it away: `set` false, or a null
// value) for the life of the object, then puts back what was there.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char *name, const QByteArray &value, bool set = true)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        this->set(set ? value : QByteArray());
    }
    ~EnvironmentSetting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentSetting(const EnvironmentSetting &) = delete;
    EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

    void set(const QByteArray &value) const
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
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

// Puts in the guard's place what no start can open or move aside: for
// root, a file system mounted on a folder there (a mount point is never
// renamed); for another user, a guard file of theirs that no one may open.
// *mounted tells whether to unmount the guard's path afterwards.
inline bool blockGuard(const QString &guard, bool *mounted)
{
    const QByteArray path = QFile::encodeName(guard);
    if (::geteuid() != 0)
        return writeBytes(guard, {}) && ::chmod(path.constData(), 0) == 0;
    *mounted = QDir().mkpath(guard) &&
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), guard}) == 0;
    return *mounted;
}

} // namespace hoardlin::test
