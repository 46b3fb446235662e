#include "disk/Handle.h"

#include <QStringDecoder>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin {

void FileHandle::reset(int handle)
{
    if (m_handle >= 0) {
        const ErrorKept kept;
        ::close(m_handle);
    }
    m_handle = handle;
}

ErrorKept::ErrorKept()
    : m_error(errno)
{
}

ErrorKept::~ErrorKept()
{
    errno = m_error;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

QString shownPath(const QByteArray &bytes)
{
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype length = 0;
        for (qsizetype tried = 1; tried <= 4 && at + tried <= bytes.size(); ++tried) {
            if (isUtf8(bytes.mid(at, tried))) {
                length = tried;
                break;
            }
        }
        if (length > 0) {
            shown += QString::fromUtf8(bytes.mid(at, length));
            at += length;
        } else {
            shown += QStringLiteral("\\x") +
                QString::number(uchar(bytes[at]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++at;
        }
    }
    return shown;
}

bool linkFollowedInFolder(const struct stat &link, const struct stat &folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

} // namespace hoardlin
