#include "platform/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hoardlin {
namespace {

// One name for the folder however it is reached (links, "..", a trailing
// "/"), also before it exists: the nearest existing parent is resolved and
// the rest appended.
QString folderIdentity(const QString &folder)
{
    QString rest;
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(existing).exists()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return (resolved.isEmpty() ? existing : resolved) + rest;
}

QString lockFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString lockPathFor(const QString &dataFolder)
{
    const QByteArray id = QCryptographicHash::hash(folderIdentity(dataFolder).toUtf8(), QCryptographicHash::Sha1);
    return lockFolder() + QStringLiteral("/hoardlin-") + QString::fromLatin1(id.toHex().left(16)) +
        QStringLiteral(".lock");
}

} // namespace

InstanceLock::InstanceLock(const QString &dataFolder)
    : m_path(lockPathFor(dataFolder))
    , m_lock(m_path)
{
    // Held for as long as the program runs: only a holder that is gone
    // makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    return m_lock.tryLock(0);
}

} // namespace hoardlin
