#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include <optional>
#include <utility>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace hoardlin::test {

// The attribute a file's access list is kept in.
inline constexpr char kAccessListAttribute[] = "system.posix_acl_access";

// An access list as the system keeps it in that attribute: a version, then
// entries of a tag, rights and an id, sorted by tag, then id; every number
// little-endian. This one holds the entries of `mode`, with the users named
// (each with their rights) and, where there are any, a mask that is the
// group's rights, so that the file's mode stays `mode`.
inline QByteArray accessList(mode_t mode, const QList<std::pair<uid_t, int>> &namedUsers)
{
    QByteArray list;
    const auto put = [&list](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            list.append(char((value >> (8 * i)) & 0xff));
    };
    const auto entry = [&](quint16 tag, int rights, quint32 id) {
        put(tag, 2);
        put(quint32(rights), 2);
        put(id, 4);
    };
    put(2, 4); // the version
    entry(0x01, (mode >> 6) & 7, 0xffffffff);
    for (const auto &[user, rights] : namedUsers)
        entry(0x02, rights, quint32(user));
    entry(0x04, (mode >> 3) & 7, 0xffffffff);
    if (!namedUsers.isEmpty())
        entry(0x10, (mode >> 3) & 7, 0xffffffff);
    entry(0x20, mode & 7, 0xffffffff);
    return list;
}

// A file's access list; nothing where it has none (or it cannot be read).
inline std::optional<QByteArray> accessListOf(const QString &path)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size =
        ::lgetxattr(QFile::encodeName(path).constData(), kAccessListAttribute, value.data(), size_t(value.size()));
    if (size < 0)
        return std::nullopt;
    value.truncate(size);
    return value;
}

inline bool setAccessList(const QString &path, const QByteArray &list)
{
    return ::lsetxattr(QFile::encodeName(path).constData(), kAccessListAttribute, list.constData(),
                       size_t(list.size()), 0) == 0;
}

// A file system that keeps no access lists (nor any extended attribute), a
// ramfs, mounted over a folder for the life of the object. Mounting needs
// root; where it fails, ready() is false and skipReason() says why. Destroy
// it before the folder it covers.
class DiskWithoutAccessLists {
public:
    explicit DiskWithoutAccessLists(const QString &folder)
        : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_skipReason = QStringLiteral("mounting a file system needs root");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ramfs"), QStringLiteral("ramfs"), folder});
        if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_skipReason = QStringLiteral("mount -t ramfs failed: ") +
                QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString();
            return;
        }
        m_mounted = true;
        const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
        QFile(QFile::decodeName(probe)).open(QIODevice::WriteOnly);
        const bool keeps = ::setxattr(probe.constData(), kAccessListAttribute, accessList(0600, {}).constData(),
                                      size_t(accessList(0600, {}).size()), 0) == 0;
        ::unlink(probe.constData());
        if (keeps)
            m_skipReason = QStringLiteral("the mounted file system keeps access lists");
        m_ready = !keeps;
    }

    ~DiskWithoutAccessLists()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }

    DiskWithoutAccessLists(const DiskWithoutAccessLists &) = delete;
    DiskWithoutAccessLists &operator=(const DiskWithoutAccessLists &) = delete;

    bool ready() const { return m_ready; }
    QString skipReason() const { return m_skipReason; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_ready = false;
    QString m_skipReason;
};

} // namespace hoardlin::test
