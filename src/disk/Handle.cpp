#include "disk/Handle.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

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
    // A character that would break or hide the line (a line end, a tab, any
    // control character), or that is invisible or turns the text around (a
    // zero-width space, a direction mark or override, a byte order mark), is
    // shown as its bytes, as a byte no text holds is: so a name cannot make
    // a message read as another path.
    const auto shownAsBytes = [](const QString &character) {
        const char32_t code = character.toUcs4().value(0);
        return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
            code == 0x061C || (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
            (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
    };
    const auto asBytes = [](const QByteArray &part) {
        QString shown;
        for (const char byte : part)
            shown += QStringLiteral("\\x") + QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        return shown;
    };
    if (isUtf8(bytes)) {
        const QString text = QString::fromUtf8(bytes);
        if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return shownAsBytes(QString(c)); }))
            return text;
    }
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype length = 0;
        for (qsizetype tried = 1; tried <= 4 && at + tried <= bytes.size(); ++tried) {
            if (isUtf8(bytes.mid(at, tried))) {
                length = tried;
                break;
            }
        }
        const QByteArray part = bytes.mid(at, length > 0 ? length : 1);
        const QString character = QString::fromUtf8(part);
        shown += length > 0 && !shownAsBytes(character) ? character : asBytes(part);
        at += part.size();
    }
    return shown;
}

QString shownPath(const QString &path)
{
    return shownPath(QFile::encodeName(path));
}

bool folderOthersMayChange(const struct stat &folder)
{
    return S_ISDIR(folder.st_mode) && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool linkFollowedInFolder(const struct stat &link, const struct stat &folder)
{
    return !folderOthersMayChange(folder) || link.st_uid == ::geteuid() || link.st_uid == 0;
}

bool fileWrittenInFolder(const struct stat &file, const struct stat &folder)
{
    const bool everyones = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !everyones || file.st_uid == ::geteuid() || file.st_uid == folder.st_uid;
}

} // namespace hoardlin
