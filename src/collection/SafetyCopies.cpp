#include "collection/SafetyCopies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "disk/Access.h"
#include "disk/Ownership.h"
#include "disk/PathWalk.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Users.h"
#include "platform/DataFolder.h"

namespace hoardlin {

namespace {

using Place = std::shared_ptr<const CopyPlace>;

// Names: "." and the file's name, then ".before-saving-" for a copy,
// ".another-version-" for another program's version kept as one,
// ".moved-aside-" for the file moved aside by a write and kept so,
// ".unfinished-save-" for a write's own new file kept so, ".kept-beside-"
// for a new version kept beside a file with a second name, ".lines-kept-"
// for a list kept with lines that another program dropped, or
// ".copying-" for a working file, then (in the state folder) the tag of the
// file's folder and "-", then (for a copy) what its write was putting in the
// file and "-", then six letters or digits that make the name unique. A new
// file that is to take its file's place is named the same way, with
// ".saving-", beside its file.
const QString kCopyMark = QStringLiteral(".before-saving-");
const QString kWorkingMark = QStringLiteral(".copying-");
// A copy that is another program's version of the file, kept from what a
// write left under its file's working name (see KeepAsCopy).
const QString kKeptMark = QStringLiteral(".another-version-");
// A copy that is the file itself, moved aside by a write where names cannot
// be swapped, kept from under its working name (see KeepAsCopy).
const QString kMovedAsideMark = QStringLiteral(".moved-aside-");
// A copy that is a write's own new file, cut off before it took its file's
// name (or put back under the working name by a swap back, written into
// meanwhile), kept from under its working name (see KeepAsCopy).
const QString kUnfinishedMark = QStringLiteral(".unfinished-save-");
// A copy that is a write's new version of a file with a second name, kept
// beside it where the file could not be written in place (see KeepAsCopy).
const QString kKeptBesideMark = QStringLiteral(".kept-beside-");
// A copy that is the list with lines another program dropped while an add or
// a save went on, kept where that change ended without writing (see
// KeepVersionAsCopy).
const QString kLinesKeptMark = QStringLiteral(".lines-kept-");
constexpr qsizetype kUniqueLength = 6;
// What a write was putting in the file: the start of its SHA-256, in hex.
constexpr qsizetype kWroteLength = 32;
// The longest name a file system takes, in bytes.
constexpr qsizetype kLongestName = 255;

QString systemError(int code = errno)
{
    return qt_error_string(code);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(shownPath(path));
}

// "<path>: <why>", why a place was not used; by default the last system error.
QString at(const QString &path, const QString &why = systemError())
{
    return shown(path) + QStringLiteral(": ") + why;
}

// A copy in the state folder names the folder of its file by this tag: of
// the folder's path as the walk to it followed it (links and ".." resolved
// as the system resolves them), the same at the save and at the start
// however the folder was named.
QString folderTag(const QByteArray &followed)
{
    return QString::fromLatin1(QCryptographicHash::hash(followed, QCryptographicHash::Sha1).toHex().left(16));
}

// A copy's or a working file's name up to what follows its mark. The file's
// name is cut, between characters, where the longer of the two names would
// not fit in a name's bytes.
QString nameStart(const QString &fileName, const QString &mark, const QString &tag)
{
    const QString tail = tag.isEmpty() ? QString() : tag + QLatin1Char('-');
    const qsizetype longestEnd =
        std::max({kCopyMark.size() + kWroteLength + 1, kWorkingMark.size(), kKeptMark.size(),
                  kMovedAsideMark.size(), kUnfinishedMark.size(), kKeptBesideMark.size(), kLinesKeptMark.size()}) +
        tail.size() +
        kUniqueLength;
    const qsizetype room = kLongestName - 1 - longestEnd;
    QString name = fileName;
    while (native(name).size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QLatin1Char('.') + name + mark + tail;
}

// The names a search looks for in a place: captures the file's name, the
// mark, and what the write was putting in the file (where the name tells).
QRegularExpression leftoverName(const QString &tag)
{
    return QRegularExpression(
        QStringLiteral("^\\.(.+)(%1|%2|%3|%4|%5|%6|%7)%8(?:([0-9a-f]{%9})-)?[A-Za-z0-9]{%10}$")
            .arg(QRegularExpression::escape(kCopyMark), QRegularExpression::escape(kWorkingMark),
                 QRegularExpression::escape(kKeptMark), QRegularExpression::escape(kMovedAsideMark),
                 QRegularExpression::escape(kUnfinishedMark), QRegularExpression::escape(kKeptBesideMark),
                 QRegularExpression::escape(kLinesKeptMark),
                 tag.isEmpty() ? QString() : QRegularExpression::escape(tag + QLatin1Char('-')))
            .arg(kWroteLength)
            .arg(kUniqueLength));
}

Place placeOf(FileHandle handle, const QByteArray &followed, const QString &tag)
{
    auto place = std::make_shared<CopyPlace>();
    place->handle = std::move(handle);
    place->followed = followed;
    place->path = shownPath(followed);
    place->tag = tag;
    return place;
}

// Why a folder (opened as one) is no place for copies: it must be the user's
// own, and no one else may write in it. Empty where it is such a folder.
QString whyNotOwnFolder(int handle, const QString &path)
{
    const std::optional<FolderKeeping> keeping = folderKeepingOf(handle);
    if (!keeping)
        return at(path);
    if (*keeping == FolderKeeping::AnotherUsers)
        return QStringLiteral("%1 belongs to another user").arg(shown(path));
    if (*keeping == FolderKeeping::OthersMayWrite)
        return at(path, QStringLiteral("other users may put files in it"));
    return {};
}

// The folder a handle holds (one that may open nothing), opened for what
// copies need of it; nothing, with why in *reason, where it cannot be.
Place heldFolder(int held, const QByteArray &followed, QString *reason)
{
    FileHandle handle = openFolderToRead(held);
    if (!handle.isOpen()) {
        *reason = at(shownPath(followed));
        return {};
    }
    return placeOf(std::move(handle), followed, QString());
}

enum class Missing { Made, Left };

// Why a folder (`kept` who may move its names) may not hold the state folder:
// another user could move it aside. Empty where it may.
QString whyNoHolder(NamesKept kept, const QString &holder, const QString &wanted)
{
    if (kept == NamesKept::AnotherUsersFolder)
        return at(holder, QStringLiteral("it belongs to another user, who could move %1 aside").arg(shown(wanted)));
    if (kept == NamesKept::EveryUserMayMove)
        return at(holder, QStringLiteral("every user may write in it, so another user could move %1 aside")
                              .arg(shown(wanted)));
    return {};
}

// The state folder, opened without following a link, as long as it is the
// user's own, no one else may write in it, and it stands in a folder from
// which no other user may move it: one of the user's own or of the
// system's (another user may empty a folder of theirs whatever its mode),
// and, where every user may write in it, with the sticky bit. The folders
// on the way are walked to as the lists are, each link looked at before it
// is followed. With Made it is made where missing, for the user alone
// whatever the umask, and on the disk in its parent before it is used, as
// is every folder missing on the way; the folder that is to hold it is
// looked at before it is made there.
Place stateFolderPlace(Missing missing, const QString &tag, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return Place();
    };
    if (stateFolder().isEmpty())
        return fail(noHomeFolderReason());
    // As named: a link followed by ".." means what the system makes of it,
    // as each folder on the way is opened in the one before it.
    QString wanted = stateFolder();
    while (wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    const QString holder = wanted.left(wanted.lastIndexOf(QLatin1Char('/')));
    const QByteArray name = native(wanted.mid(wanted.lastIndexOf(QLatin1Char('/')) + 1));
    QString why;
    const std::optional<WalkedPath> held =
        missing == Missing::Made ? walkFolderMade(native(holder), &why) : walkFolder(native(holder), &why);
    if (!held)
        return fail(why);
    const int holderHandle = held->folder.get();
    const std::optional<NamesKept> kept = namesKeptInHeld(holderHandle);
    if (!kept)
        return fail(at(holder));
    if (const QString refused = whyNoHolder(*kept, holder, wanted); !refused.isEmpty())
        return fail(refused);
    const QString notItsOwn = QStringLiteral("%1 is a link, not a folder of its own").arg(shown(wanted));
    if (isLinkAt(holderHandle, name))
        return fail(notItsOwn);
    const QByteArray followed = joinedPath(held->followed, name);
    if (missing == Missing::Made) {
        const std::optional<WalkedPath> made = walkFolderMadeFrom(holderHandle, held->followed, name, &why);
        if (!made)
            return fail(why);
        // A link put in its place since the look above led elsewhere.
        if (made->followed != followed)
            return fail(notItsOwn);
    }
    FileHandle handle = openChildFolder(holderHandle, name);
    if (!handle.isOpen())
        return fail(at(wanted));
    *reason = whyNotOwnFolder(handle.get(), wanted);
    Place place = placeOf(std::move(handle), followed, tag);
    return reason->isEmpty() ? place : Place();
}

// Gives a copy in a shared folder (see SharedCopiesRule) the group and
// permission bits of its file and the access list the rule trusts (and,
// made by root in another user's folder, that user as its owner); false,
// with why in *reason, where a copy so made would not be trusted.
bool givenAsShared(const CopyPlace &place, int handle, const QString &fileName, const SharedCopiesRule &shared,
                   QString *reason)
{
    QString why;
    if (!shared.giveGroupAndMode(place.handle.get(), handle)) {
        *reason = QStringLiteral("a copy could not be given the group and mode of %1: %2").arg(fileName, systemError());
        return false;
    }
    if (!shared.giveOwnerReadingEntry(handle, &why)) {
        *reason = QStringLiteral("a copy could not be given the access list that lets the owner of %1 read it: %2")
                      .arg(fileName, why.isEmpty() ? systemError() : why);
        return false;
    }
    if (!shared.trustsHeld(handle)) {
        *reason = QStringLiteral("its mode does not let you write %1, so a copy of yours would not be trusted there")
                      .arg(fileName);
        return false;
    }
    return true;
}

// Writes the old bytes to a new working file of the place, syncs them, names
// the file as a copy and syncs the place: the copy's name. With `shared`, the
// working file, the user's alone when made, is given the group and the
// permission bits of that file (and, made by root in another user's folder,
// that user as its owner) before it holds a byte, and a copy the rule would
// not trust is no copy.
std::optional<QString> makeCopyIn(const CopyPlace &place, const QString &fileName, const QByteArray &old,
                                  const QString &wrote, QString *reason, const SharedCopiesRule *shared = nullptr)
{
    GiveWithReason give;
    if (shared)
        give = [&](int handle, QString *why) { return givenAsShared(place, handle, fileName, *shared, why); };
    const QString stem = nameStart(fileName, kCopyMark, place.tag) + wrote + QLatin1Char('-');
    const std::optional<QByteArray> name = writeNewUniqueFile(
        place.handle.get(), native(nameStart(fileName, kWorkingMark, place.tag)), native(stem), old, give, reason);
    if (!name)
        return std::nullopt;
    return stem + QString::fromLatin1(name->mid(native(stem).size()));
}

} // namespace

SafetyCopy::SafetyCopy(std::shared_ptr<const CopyPlace> place, QString name)
    : m_place(std::move(place))
    , m_name(std::move(name))
{
}

QString SafetyCopy::path() const
{
    return m_place->path + QLatin1Char('/') + m_name;
}

void SafetyCopy::remove() const
{
    RemoveFromPlace(*m_place, m_name);
}

std::optional<SafetyCopy> MakeSafetyCopy(const CopiedFile &file, const QByteArray &old, const QByteArray &newBytes,
                                         QString *reason)
{
    const QString wrote = WroteOf(newBytes);
    const QString folder = shownPath(file.folderPath);
    QStringList tried;
    const auto madeIn = [&](const Place &place, QString why,
                            const SharedCopiesRule *shared = nullptr) -> std::optional<SafetyCopy> {
        if (place) {
            if (const std::optional<QString> name = makeCopyIn(*place, file.fileName, old, wrote, &why, shared))
                return SafetyCopy(place, *name);
            why = at(place->path, why);
        }
        tried.append(why);
        return std::nullopt;
    };
    // Beside the file, in the folder the writer's walk holds, else beside
    // it for all who may write it, else in the state folder. Where the
    // folder beside it holds no copy, why it is not the user's own tells.
    QString why;
    Place place = heldFolder(file.folder, file.folderPath, &why);
    if (place)
        why = whyNotOwnFolder(place->handle.get(), folder);
    if (place && why.isEmpty()) {
        if (std::optional<SafetyCopy> copy = madeIn(place, why))
            return copy;
    } else if (const SharedCopiesRule shared =
                   place ? SharedCopiesRule(place->handle.get(), file.file, file.heldFile) : SharedCopiesRule();
               shared.fits()) {
        if (std::optional<SafetyCopy> copy = madeIn(place, QString(), &shared))
            return copy;
    } else {
        tried.append(why);
    }
    place = stateFolderPlace(Missing::Made, folderTag(file.folderPath), &why);
    if (std::optional<SafetyCopy> copy = madeIn(place, why))
        return copy;
    *reason = QStringLiteral("No safe copy of its old content could be made first:\n") + tried.join(QLatin1Char('\n'));
    return std::nullopt;
}

WriteWay WayWithSafetyCopies(NewFileRule rule)
{
    WriteWay way;
    way.rule = rule;
    way.entriesStandIn = EveryEntryStandsIn;
    way.copier = [](const CopiedFile &file, const QByteArray &old, const QByteArray &newBytes,
                    QString *reason) -> std::optional<OldBytesCopy> {
        const std::optional<SafetyCopy> copy = MakeSafetyCopy(file, old, newBytes, reason);
        if (!copy)
            return std::nullopt;
        return OldBytesCopy{copy->path(), [copy] { copy->remove(); }};
    };
    return way;
}

std::shared_ptr<const CopyPlace> OpenedCopyPlace(const QString &folder)
{
    return OpenedCopyPlace(native(folder));
}

std::shared_ptr<const CopyPlace> OpenedCopyPlace(const QByteArray &folder)
{
    QString ignored;
    const std::optional<WalkedPath> walked = walkFolder(folder, &ignored);
    if (!walked)
        return {};
    return heldFolder(walked->folder.get(), walked->followed, &ignored);
}

std::shared_ptr<const CopyPlace> HeldCopyPlace(int held, const QByteArray &followed)
{
    QString ignored;
    return heldFolder(held, followed, &ignored);
}

std::shared_ptr<const CopyPlace> ExistingStateCopyPlace(const CopyPlace &files)
{
    QString ignored;
    return stateFolderPlace(Missing::Left, folderTag(files.followed), &ignored);
}

std::shared_ptr<const CopyPlace> MadeStateCopyPlace(const CopyPlace &files, QString *reason)
{
    return stateFolderPlace(Missing::Made, folderTag(files.followed), reason);
}

std::shared_ptr<const CopyPlace> StatePlace(bool make, QString *reason)
{
    return stateFolderPlace(make ? Missing::Made : Missing::Left, QString(), reason);
}

LeftoverNames::LeftoverNames(const CopyPlace &place)
    : m_pattern(leftoverName(place.tag))
    , m_tag(place.tag)
{
}

bool LeftoverNames::isOf(const LeftoverName &leftover, const QString &fileName) const
{
    const QString start = nameStart(fileName, kCopyMark, m_tag);
    return start.mid(1, start.size() - 1 - kCopyMark.size() - (m_tag.isEmpty() ? 0 : m_tag.size() + 1)) ==
        leftover.fileName;
}

std::optional<LeftoverName> LeftoverNames::read(const QString &name) const
{
    const QRegularExpressionMatch match = m_pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QString mark = match.captured(2);
    CopyKind kind = CopyKind::OldBytes;
    if (mark == kKeptMark)
        kind = CopyKind::ReplacedVersion;
    else if (mark == kMovedAsideMark)
        kind = CopyKind::MovedAside;
    else if (mark == kUnfinishedMark)
        kind = CopyKind::UnfinishedSave;
    else if (mark == kKeptBesideMark)
        kind = CopyKind::KeptBeside;
    else if (mark == kLinesKeptMark)
        kind = CopyKind::LinesKept;
    return LeftoverName{match.captured(1), mark == kWorkingMark, match.captured(3), kind};
}

QString WroteOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kWroteLength));
}

bool KeepAsCopy(const CopyPlace &place, const QByteArray &name, const QString &fileName, CopyKind kind,
                QByteArray *copyName)
{
    // Names tried before it gives up on a folder where every one is taken.
    constexpr int kNameAttempts = 100;
    const QString &mark = kind == CopyKind::MovedAside ? kMovedAsideMark
        : kind == CopyKind::UnfinishedSave              ? kUnfinishedMark
        : kind == CopyKind::KeptBeside                  ? kKeptBesideMark
        : kind == CopyKind::LinesKept                   ? kLinesKeptMark
                                                        : kKeptMark;
    const QByteArray stem = native(nameStart(fileName, mark, place.tag));
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray given = stem + uniqueEnding();
        if (giveName(place.handle.get(), name, given, Naming::ReplacingNothing)) {
            QString unsynced;
            folderSynced(place.handle.get(), &unsynced);
            if (copyName)
                *copyName = given;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::optional<QString> KeepVersionAsCopy(const QString &path, const QByteArray &bytes, QString *reason)
{
    const QFileInfo list(path);
    const QString fileName = list.fileName();
    QStringList tried;
    const auto keptIn = [&](const Place &place, QString why) -> std::optional<QString> {
        if (place) {
            const QString stem = nameStart(fileName, kLinesKeptMark, place->tag);
            if (const std::optional<QByteArray> name =
                    writeNewUniqueFile(place->handle.get(), native(nameStart(fileName, kWorkingMark, place->tag)),
                                       native(stem), bytes, {}, &why))
                return place->path + QLatin1Char('/') + QFile::decodeName(*name);
            why = at(place->path, why);
        }
        tried.append(why);
        return std::nullopt;
    };
    QString why;
    const Place beside = OpenedCopyPlace(list.path());
    if (!beside) {
        tried.append(at(list.path()));
    } else if (why = whyNotOwnFolder(beside->handle.get(), list.path()); !why.isEmpty()) {
        tried.append(why);
    } else if (std::optional<QString> copy = keptIn(beside, QString())) {
        return copy;
    }
    if (beside) {
        const Place state = stateFolderPlace(Missing::Made, folderTag(beside->followed), &why);
        if (std::optional<QString> copy = keptIn(state, why))
            return copy;
    }
    *reason = tried.join(QLatin1Char('\n'));
    return std::nullopt;
}

bool RemoveFromPlace(const CopyPlace &place, const QString &name)
{
    return removeName(place.handle.get(), native(name)) || errno == ENOENT;
}

} // namespace hoardlin
