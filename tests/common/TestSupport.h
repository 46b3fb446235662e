#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace hoardlin::test {

// Points XDG_DATA_HOME at a fresh temporary folder, so that the data folder of
// the program under test is never a real user's. Call before anything asks for
// the data folder (e.g. in initTestCase or init). Keep the object alive.
class TempDataHome {
public:
    TempDataHome()
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
    }
    QString path() const { return m_dir.path(); }
    QString dataFolder() const { return m_dir.path() + QStringLiteral("/DediredoHoardlin/"); }
    bool makeDataFolder() const { return QDir().mkpath(dataFolder()); }

private:
    QTemporaryDir m_dir;
};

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

} // namespace hoardlin::test
