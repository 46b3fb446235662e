// The new file of a write, from its making to its naming or removal, and
// the marks it bears meanwhile.
#include "disk/WriterParts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Locks.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin::writing {

// What a new file bears while it stands under its working name: that name,
// so that a start tells it from a file a swap put there.
const QByteArray kUnnamedMark = QByteArrayLiteral("user.hoardlin.unnamed");
// What a new version kept beside its list bears in its place (see
// keptBeside): that name too.
const QByteArray kKeptBesideMark = QByteArrayLiteral("user.hoardlin.kept-beside");

// Gives a file the write makes where no file stood all that the rule says.
bool giveAsTheRuleSays(int handle, int folder, const NewFileRule &rule, QString *reason)
{
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) {
        *reason = systemError();
        return false;
    }
    switch (rule.kind) {
    case NewFileRule::Like:
        return matchRightsOf(handle, *rule.like, reason);
    case NewFileRule::FolderDefaults:
        giveFolderDefaults(handle, holder);
        return true;
    case NewFileRule::Umask:
        if (::geteuid() == 0 && holder.st_uid != 0 && !giveOwner(handle, holder.st_uid, holder.st_gid)) {
            *reason = QStringLiteral("it could not be given to the owner of its folder: %1").arg(systemError());
            return false;
        }
        return true;
    }
    return true;
}

// The stamp of a new file renamed into place, with its times, as long as
// nobody has put another file in its place since.
FileStamp stampOfRenamed(int folder, const QByteArray &name, const QByteArray &bytes, const struct stat &made)
{
    FileStamp stamp = stampOfBytes(bytes);
    const qint64 seenAt = nowNs();
    struct stat now {};
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino && qint64(now.st_size) == bytes.size())
        setWhereAndWhen(stamp, now, seenAt);
    return stamp;
}

// A working name of `name` under which nothing stands now (the rename to it
// replaces nothing all the same).
QByteArray freeWorkingName(int folder, const QByteArray &name)
{
    constexpr int kNameAttempts = 100;
    QByteArray tried = workingNameOf(name);
    for (int attempt = 1; attempt < kNameAttempts && infoAt(folder, tried); ++attempt)
        tried = workingNameOf(name);
    return tried;
}

// Where a witness is given: tells it each working name before the file is
// made under it, as long as nothing stands under that name (so that what it
// notes is never a file that stood there before).
std::function<bool(const QByteArray &)> witnessedName(int folder, const WriteTarget &target, WriteWitness *witness)
{
    if (!witness)
        return {};
    // The folder the file's name stands in, as the walk followed it.
    const QByteArray &followed = target.file.followed;
    const qsizetype slash = followed.lastIndexOf('/');
    const QByteArray folderPath = slash <= 0 ? QByteArray("/") : followed.left(slash);
    return [=](const QByteArray &working) {
        struct stat there {};
        if (::fstatat(folder, working.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return false;
        witness->aboutToMake(folderPath, working);
        return true;
    };
}

} // namespace hoardlin::writing

namespace hoardlin {

using namespace writing;

bool isUnnamedNewFile(int handle, const QByteArray &workingName)
{
    return attributeValue(handle, kUnnamedMark) == workingName;
}

bool isKeptBesideFile(int handle, const QByteArray &workingName)
{
    return attributeValue(handle, kKeptBesideMark) == workingName;
}

} // namespace hoardlin
