#include "collection/InterruptedSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/LinesLacking.h"
#include "collection/PageSpec.h"
#include "disk/Access.h"
#include "disk/Ownership.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"
#include "platform/Codec.h"

namespace hoardlin {

namespace {

using Place = std::shared_ptr<const CopyPlace>;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Working files a write cut off left, of the user's own, are removed
// whatever their names or mode.
constexpr OwnFileRule kAnyOwnFile{.oneName = false, .othersMayWrite = true};

// The bytes of a leftover in a place, read only when what stands under its
// name is known: an ordinary file of the user's with one name (a copy the
// program makes never has another), no larger than the program reads; or, beside a file in a folder others may write in, a copy the rule
// for such folders trusts (type, owner, size, group, mode, names and, once
// it is open, its access list). The name is looked up once, without
// following a link, into a handle that opens nothing (a pipe swapped in is
// not opened, nor waited on); only what that handle holds is then opened,
// and looked at again. Who made it and when, in *maker.
std::optional<QByteArray> readLeftover(const CopyPlace &place, const QByteArray &name, CopyMaker *maker,
                                       const SharedCopiesRule *shared)
{
    const FileHandle handle = openOwnOrTrustedCopy(
        place.handle.get(), name, {.oneName = true, .othersMayWrite = true, .largest = kLargestFileRead}, shared,
        maker);
    QByteArray bytes;
    QString ignored;
    if (!handle.isOpen() || !readAll(handle.get(), bytes, &ignored))
        return std::nullopt;
    return bytes;
}

// Every name in an open folder, as the file system gives it.
QList<QByteArray> namesIn(const HeldFolder &place)
{
    QList<QByteArray> names = namesInFolder(place.handle.get());
    std::sort(names.begin(), names.end());
    return names;
}

// The walk from a save's folder, held since the search, to its file.
std::optional<WalkedPath> walkToFile(const InterruptedSave &save)
{
    QString ignored;
    if (!save.folder)
        return std::nullopt;
    return walkPathFrom(save.folder->handle.get(), save.folder->followed, save.fileName, &ignored);
}

// What the save's file holds now; nothing where it is not there or cannot
// be read.
std::optional<QByteArray> fileNowOf(const InterruptedSave &save)
{
    const std::optional<WalkedPath> walked = walkToFile(save);
    HeldFile held;
    QString ignored;
    return walked ? readWalked(*walked, &held, &ignored) : std::nullopt;
}

// Whether a copy needs no question while its file holds `now`: that is
// either the copy's bytes or all that the copy's write was putting there.
bool settledBy(const InterruptedSave &save, const std::optional<QByteArray> &now)
{
    return now && (*now == save.bytes || (!save.wrote.isEmpty() && WroteOf(*now) == save.wrote));
}

// Puts the file's data, and its name in its folder, on the disk, so that a
// copy of it may go: nothing the disk has yet to write can tear the file
// afterwards. A file that is not there has only its folder to put.
bool fileOnDisk(const InterruptedSave &save, QString *reason)
{
    QString walkFailed;
    const std::optional<WalkedPath> walked =
        save.folder ? walkPathFrom(save.folder->handle.get(), save.folder->followed, save.fileName, &walkFailed)
                    : std::nullopt;
    if (!walked) {
        *reason = walkFailed.isEmpty() ? qt_error_string(ENOENT) : walkFailed;
        return false;
    }
    if (walked->exists) {
        HeldFile held;
        if (!holdFile(walked->folder.get(), walked->name, held)) {
            *reason = qt_error_string(errno);
            return false;
        }
        if (!isOrdinaryFile(held.info)) {
            *reason = QStringLiteral("It is not an ordinary file.");
            return false;
        }
        if (!held.readable.isOpen()) {
            *reason = qt_error_string(EACCES);
            return false;
        }
        if (syncData(held.readable.get()) != 0) {
            *reason = qt_error_string(errno);
            return false;
        }
        if (!heldFolderSynced(walked->folder.get(), reason))
            return false;
    }
    return folderSynced(save.folder->handle.get(), reason);
}

// Whether an earlier copy of a file needs no question once a later copy of
// it is there: the later one holds the same bytes, or all that the earlier
// one's write was putting in the file (so that write ended).
bool settledByLater(const InterruptedSave &earlier, const InterruptedSave &later)
{
    return earlier.file == later.file &&
        (later.bytes == earlier.bytes || (!earlier.wrote.isEmpty() && WroteOf(later.bytes) == earlier.wrote));
}

// ---------------------------------------------------------------------------
// What a file notes of the copies of its cut-off saves: under a name of its
// own for each copy, "seen <size> <digest>", the file as a start first saw it
// after that save, or "answered", once a put-back or a No left a copy that
// could not be removed.

const QByteArray kNotePrefix = "user.hoardlin.cut-off.";
const QByteArray kAnswered = "answered";
// While a put-back writes the file: a put-back cut off leaves the copy to be
// asked about again, whatever the file holds.
const QByteArray kPuttingBack = "putting back";

QByteArray noteName(const InterruptedSave &save)
{
    return kNotePrefix + WroteOf(save.copyName.toUtf8()).left(16).toLatin1();
}

// The file as a start saw it, or as a later copy (named) holds it.
QByteArray seenNote(const QByteArray &bytes, const QString &laterCopy = QString())
{
    QByteArray note = "seen " + QByteArray::number(bytes.size()) + ' ' + WroteOf(bytes).toLatin1();
    if (!laterCopy.isEmpty())
        note += ' ' + laterCopy.toUtf8();
    return note;
}

// The save's file, held, where it is an ordinary file.
std::optional<HeldFile> heldFile(const InterruptedSave &save)
{
    const std::optional<WalkedPath> walked = walkToFile(save);
    HeldFile held;
    if (!walked || !walked->exists || !holdFile(walked->folder.get(), walked->name, held) ||
        !isOrdinaryFile(held.info))
        return std::nullopt;
    return held;
}

// What the file notes of the save's copy; nothing where it notes nothing.
std::optional<QByteArray> noteOf(const InterruptedSave &save)
{
    const std::optional<HeldFile> held = heldFile(save);
    return held ? attributeValue(*held, noteName(save)) : std::nullopt;
}

// Notes on the file what `value` says of the save's copy (where `replace`
// is false, only where it notes nothing yet); false where it cannot.
bool note(const InterruptedSave &save, const QByteArray &value, bool replace)
{
    const std::optional<HeldFile> held = heldFile(save);
    return held && setAttribute(*held, noteName(save), value, !replace);
}

void forgetNote(const InterruptedSave &save)
{
    if (const std::optional<HeldFile> held = heldFile(save))
        removeAttribute(*held, noteName(save));
}

// The size and digest a "seen" note gives, and the later copy it names
// (empty where it names none); nothing for a note of another shape.
struct SeenNote {
    QByteArray size;
    QByteArray digest;
    QByteArray later;
};

std::optional<SeenNote> seenOf(const std::optional<QByteArray> &noted)
{
    if (!noted || !noted->startsWith("seen "))
        return std::nullopt;
    const QList<QByteArray> parts = noted->split(' ');
    if (parts.size() < 3)
        return std::nullopt; // not the program's: it tells nothing
    const qsizetype named = parts[0].size() + parts[1].size() + parts[2].size() + 3;
    return SeenNote{parts[1], parts[2], noted->mid(named)};
}

bool holds(const SeenNote &seen, const QByteArray &bytes)
{
    return QByteArray::number(bytes.size()) == seen.size && WroteOf(bytes).toLatin1() == seen.digest;
}

// Whether the copy goes without a question whatever its file holds now, as
// the file's note `noted` tells: it was answered (a put-back or a No that
// could not remove it), or its bytes are known to have stood in the file
// (put back, or seen there by a start), so that whatever the file holds
// since grew from them; while the file holds them still, it goes only once
// the file is on the disk (see settledBy), and while the file is not there
// or cannot be read, they stand nowhere else. A copy the user has not
// decided about stays, however the file was written since.
bool stale(const InterruptedSave &save, const std::optional<QByteArray> &noted, const std::optional<QByteArray> &now)
{
    if (noted == kAnswered)
        return true;
    const std::optional<SeenNote> seen = seenOf(noted);
    return seen && seen->later.isEmpty() && holds(*seen, save.bytes) && now && *now != save.bytes;
}

// Before a copy goes: an earlier copy whose note names it takes its note
// instead (the file as the copy's save left it, or as put back from it), so
// that a Yes to the earlier copy still undoes both saves.
void passNotesOn(const InterruptedSave &save)
{
    const std::optional<HeldFile> held = heldFile(save);
    if (!held)
        return;
    const QByteArray own = attributeValue(*held, noteName(save)).value_or(QByteArray());
    const QByteArray laterEnd = ' ' + save.copyName.toUtf8();
    for (const QByteArray &name : attributeNames(*held).value_or(QList<QByteArray>())) {
        if (!name.startsWith(kNotePrefix) || name == noteName(save))
            continue;
        const QByteArray value = attributeValue(*held, name).value_or(QByteArray());
        if (!value.endsWith(laterEnd) || value.chopped(laterEnd.size()).split(' ').size() != 3 ||
            !value.startsWith("seen "))
            continue;
        const std::optional<QByteArray> now = own.startsWith("seen ") ? std::nullopt : fileNowOf(save);
        const QByteArray passed = own.startsWith("seen ") ? own : now ? seenNote(*now) : QByteArray();
        if (passed.isEmpty())
            removeAttribute(*held, name);
        else
            setAttribute(*held, name, passed);
    }
}

// ---------------------------------------------------------------------------
// What the file held when a copy was first offered: a heading, then one line
// for the file as that start found it and, where a later copy of the file
// stood beside it, one for that copy's bytes (a Yes to it puts the file so),
// in the form of ListRecord.h.
//
// The record of a copy of the user's own stands beside the copy, under a
// name of its own (".offered-" and a digest of the copy's name), so that it
// goes where the copy goes and is removed with it. The record of a copy of
// another user's (in a folder a group shares) is the user's own knowledge,
// and stands in the user's state folder ("offered/", named by a digest of
// the copy's place and name), as every record did before; such a record of
// a copy of the user's own is still read, and moved beside the copy.

const QByteArray kRecordsFolder = QByteArrayLiteral("offered");
const QByteArray kRecordHeading = QByteArrayLiteral("Dediredo Hoardlin offered copy\n");
const QByteArray kBesideRecordStart = QByteArrayLiteral(".offered-");
// Far more than a record's few lines.
constexpr qint64 kLargestRecord = 4096;

// The folder of the records in the state folder for the copies of the files
// `files` holds, held, where it is a folder of the user's own for the user
// alone; with `make`, made where it is missing.
std::shared_ptr<const HeldFolder> recordsFolder(const CopyPlace &files, bool make)
{
    QString ignored;
    const Place state = make ? MadeStateCopyPlace(files, &ignored) : ExistingStateCopyPlace(files);
    if (!state)
        return {};
    auto held = std::make_shared<HeldFolder>();
    held->handle = holdOwnSubfolder(state->handle.get(), kRecordsFolder, make, &ignored);
    if (!held->handle.isOpen())
        return {};
    held->path = state->path + QLatin1Char('/') + QString::fromLatin1(kRecordsFolder);
    held->followed = state->followed + '/' + kRecordsFolder;
    return held;
}

QByteArray recordNameOf(const InterruptedSave &save)
{
    return WroteOf(save.place->followed + '/' + native(save.copyName)).toLatin1();
}

// Whether the copy's record stands beside it: a copy of the user's own.
bool recordBeside(const InterruptedSave &save)
{
    return save.place && save.owner == ::geteuid();
}

QByteArray besideRecordName(const InterruptedSave &save)
{
    return kBesideRecordStart + WroteOf(native(save.copyName)).toLatin1();
}

// The states a record in a folder holds; nothing where there is none, or
// none of the user's own in the program's form.
std::optional<QList<ListSeen>> readRecordIn(int folder, const QByteArray &name)
{
    const FileHandle handle = openOwnFile(folder, name, {.largest = kLargestRecord});
    QByteArray bytes;
    QString ignored;
    if (!handle.isOpen() || !readAll(handle.get(), bytes, &ignored) || !bytes.startsWith(kRecordHeading))
        return std::nullopt;
    QList<ListSeen> states;
    for (const QByteArray &line : bytes.mid(kRecordHeading.size()).split('\n')) {
        if (line.isEmpty())
            continue;
        const std::optional<ListSeen> seen = readListSeenLine(line + '\n');
        if (!seen)
            return std::nullopt;
        states.append(*seen);
    }
    if (states.isEmpty())
        return std::nullopt;
    return states;
}

// What the copy's record tells: beside it, else in the state folder.
std::optional<QList<ListSeen>> readRecord(const InterruptedSave &save)
{
    if (recordBeside(save)) {
        if (std::optional<QList<ListSeen>> beside = readRecordIn(save.place->handle.get(), besideRecordName(save)))
            return beside;
    }
    if (!save.records || save.recordName.isEmpty())
        return std::nullopt;
    return readRecordIn(save.records->handle.get(), save.recordName);
}

// Writes a record into a folder, replacing any: a new file then a rename,
// never in place, and never through a link that stands in the record's
// place (as reading one never reads through it).
bool writeRecordIn(const HeldFolder &folder, const QByteArray &name, const QByteArray &bytes)
{
    QString reason;
    const std::optional<WriteTarget> target = ownTargetIn(folder.handle.get(), folder.followed, name, &reason);
    if (!target)
        return false;
    WriteWay way;
    way.inPlace = WriteWay::InPlace::Never;
    QString error;
    return writeTo(*target, folder.path + QLatin1Char('/') + QString::fromLatin1(name), bytes, way, &error) &&
        error.isEmpty();
}

void forgetStateRecord(const InterruptedSave &save)
{
    if (save.records && !save.recordName.isEmpty())
        removeNameSynced(save.records->handle.get(), save.recordName);
}

// Where an earlier record of the copy stands in the state folder, it goes
// once the record stands beside the copy; anything else under its name
// stays as it is.
void forgetEarlierStateRecord(const InterruptedSave &save)
{
    if (save.records && !save.recordName.isEmpty() && readRecordIn(save.records->handle.get(), save.recordName))
        forgetStateRecord(save);
}

// Records these states of the file for the copy, replacing any record;
// where it is the user's own, beside the copy, and an earlier record of it
// in the state folder goes. False where it cannot.
bool writeRecord(const InterruptedSave &save, const QList<ListSeen> &states)
{
    QByteArray bytes = kRecordHeading;
    for (const ListSeen &seen : states)
        bytes += listSeenLine(seen);
    if (recordBeside(save)) {
        if (!writeRecordIn(*save.place, besideRecordName(save), bytes))
            return false;
        forgetEarlierStateRecord(save);
        return true;
    }
    if (!save.records || save.recordName.isEmpty())
        return false;
    return writeRecordIn(*save.records, save.recordName, bytes);
}

void forgetRecord(const InterruptedSave &save)
{
    if (recordBeside(save))
        removeNameSynced(save.place->handle.get(), besideRecordName(save));
    forgetStateRecord(save);
}

// The file as it stands: its content, that it is not there, or nothing
// where it cannot be read (or its folder cannot be reached).
ListSeen seenNow(const InterruptedSave &save, const std::optional<QByteArray> &now)
{
    if (now)
        return stampOfBytes(*now);
    const std::optional<WalkedPath> walked = walkToFile(save);
    if (walked && !walked->exists)
        return FileStamp();
    return std::nullopt;
}

// Removes a copy and what its file notes of it; false where it stays. Not
// through the writer's gate, which weighs a working file against the list
// beside it: a copy goes only where the user answered it, or what it holds
// is known to stand in its file or a later copy, or it is stale (see
// whatCopyNeeds); its records are the program's own.
bool removeCopy(const InterruptedSave &save)
{
    passNotesOn(save);
    if (!RemoveFromPlace(*save.place, save.copyName))
        return false;
    forgetNote(save);
    forgetRecord(save);
    return true;
}

// Beside each file, the rule for copies of other users, for a file the user
// may write; made once a file.
class SharedRules {
public:
    explicit SharedRules(const Place &files)
        : m_files(files)
    {
    }
    const SharedCopiesRule *of(const Place &place, const QString &fileName)
    {
        if (!place->tag.isEmpty())
            return nullptr;
        // Beside the file a link names, the rule of that folder.
        const QString key = QString::fromUtf8(place->followed) + QLatin1Char('\n') + fileName;
        auto rule = m_rules.find(key);
        if (rule == m_rules.end())
            rule = m_rules.insert(key, made(*place, fileName));
        return *rule && (*rule)->fits() ? &**rule : nullptr;
    }

private:
    std::optional<SharedCopiesRule> made(const CopyPlace &place, const QString &fileName) const
    {
        QString ignored;
        const std::optional<WalkedPath> walked =
            walkPathFrom(m_files->handle.get(), m_files->followed, native(fileName), &ignored);
        HeldFile held;
        if (walked && walked->exists && holdFile(walked->folder.get(), walked->name, held) &&
            userMayWrite(walked->folder.get(), walked->name))
            return SharedCopiesRule(place.handle.get(), held.info, held.held.get());
        return std::nullopt;
    }
    Place m_files;
    QHash<QString, std::optional<SharedCopiesRule>> m_rules;
};

// Whether a file's name is spelled by the text it is read as, so that a
// copy's name can spell it.
bool spelled(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// The names the leftovers of a place are named after, each with the list
// (its name in the data folder) it is of: in the list's own folder, its own
// name; beside the file a link names, that file's name.
using NamesOfLists = QList<std::pair<QString, QString>>;

NamesOfLists ownNames(const QStringList &fileNames)
{
    NamesOfLists names;
    for (const QString &fileName : fileNames)
        names.append({fileName, fileName});
    return names;
}

// Where what a list's writes leave stands: beside its name, and, where its
// name is a link, beside the file the link names, followed as the writer
// follows it (see walkTarget: a link that another user made in a folder
// others may write in is not followed). Each folder once, the lists'
// folder first, with the names its leftovers are named after.
struct LeftoverPlace {
    Place place;
    NamesOfLists names;
};

QList<LeftoverPlace> leftoverPlaces(const Place &files, const QStringList &fileNames)
{
    QList<LeftoverPlace> places{{files, ownNames(fileNames)}};
    QList<std::pair<quint64, quint64>> identities;
    const std::optional<FileIdentity> filesIdentity = identityOf(files->handle.get());
    identities.append(filesIdentity ? std::pair{filesIdentity->device, filesIdentity->inode} : std::pair{0ULL, 0ULL});
    for (const QString &fileName : fileNames) {
        const QByteArray name = native(fileName);
        if (!isLinkAt(files->handle.get(), name))
            continue;
        QString unfollowed;
        const std::optional<WalkedPath> target =
            walkPathFrom(files->handle.get(), files->followed, name, &unfollowed);
        if (!target)
            continue;
        const std::optional<FileIdentity> identity = identityOf(target->folder.get());
        if (!identity)
            continue;
        if (!spelled(target->name))
            continue; // no copy is named after it (see RemoveUnfinishedSaves)
        const QString there = QFile::decodeName(target->name);
        const auto at = std::find(identities.cbegin(), identities.cend(), std::pair{identity->device, identity->inode});
        if (at == identities.cend()) {
            const Place place = HeldCopyPlace(target->folder.get(), parentPath(target->followed));
            if (!place)
                continue;
            places.append({place, {}});
            identities.append({identity->device, identity->inode});
        } else if (at == identities.cbegin() && fileNames.contains(there)) {
            continue; // a link to another list: its leftovers are that list's
        }
        places[at == identities.cend() ? places.size() - 1 : at - identities.cbegin()].names.append({there, fileName});
    }
    return places;
}

// Every copy left in a place for the given files, read; a working file of a
// copy never finished goes on the way (the file was not touched yet).
QList<InterruptedSave> copiesIn(const Place &place, const Place &files, const NamesOfLists &fileNames,
                                SharedRules &shared)
{
    QList<InterruptedSave> found;
    const LeftoverNames leftoverNames(*place);
    for (const QByteArray &nativeName : namesIn(*place)) {
        const QString name = QFile::decodeName(nativeName);
        std::optional<LeftoverName> left = leftoverNames.read(name);
        const auto of = left ? std::find_if(fileNames.cbegin(), fileNames.cend(),
                                            [&](const auto &names) { return leftoverNames.isOf(*left, names.first); })
                             : fileNames.cend();
        if (of == fileNames.cend())
            continue;
        left->fileName = of->second; // the list's name, whole where the name holds it cut
        CopyMaker maker;
        if (left->working) {
            // Not through the gate: a copy's working file holds the bytes
            // its file held when the copy began, and a write in place begins
            // only once its copy has its name, so the file was not touched
            // by that write; nothing of the user's stands only here. One a
            // writer still holds stays.
            if (isOwnOrdinaryFileAt(place->handle.get(), nativeName, kAnyOwnFile))
                removeWorkingFileUnlessHeld(place->handle.get(), nativeName);
            continue;
        }
        const std::optional<QByteArray> bytes =
            readLeftover(*place, nativeName, &maker, shared.of(place, left->fileName));
        if (!bytes)
            continue;
        found.append(InterruptedSave{files->path + QLatin1Char('/') + left->fileName,
                                     place->path + QLatin1Char('/') + name,
                                     maker.lastWritten, *bytes, left->wrote, maker.owner, left->kind,
                                     place, name, files, native(left->fileName), {}, {}, {}, {}});
    }
    return found;
}

// What a copy (the latest of its file first) needs, its file holding `now`
// and noting `noted`: no question where what it held stays in the file (once
// the file is on the disk) or in a later copy (`asked`), or where it is
// stale; else a question. The one rule for every look at a copy.
enum class CopyNeeds { Question, NoneHeldByFile, NoneHeldByLater, NoneStale };

CopyNeeds whatCopyNeeds(const InterruptedSave &save, const std::optional<QByteArray> &now,
                        const std::optional<QByteArray> &noted, const QList<InterruptedSave> &asked = {})
{
    QString unsynced;
    if (settledBy(save, now) && fileOnDisk(save, &unsynced))
        return CopyNeeds::NoneHeldByFile;
    if (std::any_of(asked.cbegin(), asked.cend(),
                    [&](const InterruptedSave &later) { return settledByLater(save, later); }))
        return CopyNeeds::NoneHeldByLater;
    return stale(save, noted, now) ? CopyNeeds::NoneStale : CopyNeeds::Question;
}

// Removes a copy that was answered, its file on the disk; where it cannot
// be removed, the file notes it answered, so that no later start asks
// about it.
bool removeAnswered(const InterruptedSave &save, QString *error)
{
    if (removeCopy(save))
        return true;
    const QString reason = qt_error_string(errno);
    note(save, kAnswered, true);
    if (error)
        *error = describe(QStringLiteral("The copy could not be removed:"), save.copy, reason);
    return false;
}

// Notes on the file, where it notes nothing yet, how the copy's save left
// it: as the next later copy beside it holds it, else as it is now.
void noteFirstSeen(const InterruptedSave &save, const std::optional<QByteArray> &now,
                   const QList<InterruptedSave> &asked)
{
    const auto later = std::find_if(asked.crbegin(), asked.crend(), [&](const InterruptedSave &other) {
        return other.file == save.file && other.place == save.place;
    });
    if (later != asked.crend())
        note(save, seenNote(later->bytes, later->copyName), false);
    else if (now)
        note(save, seenNote(*now), false);
}

// What the file was when the copy was first offered, as recorded by the
// start that first offered it; where there is no record yet, recorded now:
// the file as it stands, and the bytes of the next later copy of it where
// one stands in the same place. Where no record can be made, what was seen
// now still counts for this start.
void recordFirstOffered(InterruptedSave &save, const Place &files, const std::optional<QByteArray> &now,
                        const QList<InterruptedSave> &asked, std::shared_ptr<const HeldFolder> &records)
{
    if (const std::optional<QList<ListSeen>> recorded = readRecord(save)) {
        save.firstOffered = recorded->first();
        save.laterOffered = recorded->mid(1);
        // A record an earlier version kept in the state folder goes beside
        // the copy.
        if (recordBeside(save) && !readRecordIn(save.place->handle.get(), besideRecordName(save)))
            writeRecord(save, *recorded);
        return;
    }
    QList<ListSeen> states{seenNow(save, now)};
    const auto later = std::find_if(asked.crbegin(), asked.crend(), [&](const InterruptedSave &other) {
        return other.file == save.file && other.place == save.place;
    });
    if (later != asked.crend())
        states.append(stampOfBytes(later->bytes));
    save.firstOffered = states.first();
    save.laterOffered = states.mid(1);
    if (!recordBeside(save)) {
        if (!records)
            records = recordsFolder(*files, true);
        save.records = records;
    }
    writeRecord(save, states);
}

} // namespace

QList<InterruptedSave> FindInterruptedSaves(const QString &folder, const QStringList &fileNames)
{
    return FindInterruptedSaves(OpenedCopyPlace(folder), fileNames);
}

QList<InterruptedSave> FindInterruptedSaves(const std::shared_ptr<const CopyPlace> &files, const QStringList &fileNames)
{
    if (!files)
        return {};
    QList<LeftoverPlace> places = leftoverPlaces(files, fileNames);
    if (const Place state = ExistingStateCopyPlace(*files))
        places.append({state, ownNames(fileNames)});
    SharedRules shared(files);
    QList<InterruptedSave> found;
    for (const LeftoverPlace &place : std::as_const(places))
        found += copiesIn(place.place, files, place.names, shared);
    std::stable_sort(found.begin(), found.end(), [](const InterruptedSave &a, const InterruptedSave &b) {
        return a.file != b.file ? a.file < b.file : a.made > b.made;
    });
    // From the latest copy of a file to its earliest: one that needs no
    // question goes, and what it held stays in the file or a later copy.
    QList<InterruptedSave> asked;
    QHash<QString, std::optional<QByteArray>> filesNow;
    std::shared_ptr<const HeldFolder> records = recordsFolder(*files, false);
    for (InterruptedSave &save : found) {
        if (!filesNow.contains(save.file))
            filesNow.insert(save.file, fileNowOf(save));
        const std::optional<QByteArray> &now = filesNow[save.file];
        const std::optional<QByteArray> noted = noteOf(save);
        save.records = records;
        save.recordName = recordNameOf(save);
        if (whatCopyNeeds(save, now, noted, asked) != CopyNeeds::Question) {
            removeCopy(save);
            continue;
        }
        if (!noted)
            noteFirstSeen(save, now, asked);
        recordFirstOffered(save, files, now, asked, records);
        asked.append(std::move(save));
    }
    return asked;
}

bool StillInterrupted(const InterruptedSave &save, std::optional<QByteArray> *fileNow)
{
    std::optional<QByteArray> now = fileNowOf(save);
    switch (whatCopyNeeds(save, now, noteOf(save))) {
    case CopyNeeds::Question:
        if (fileNow)
            *fileNow = std::move(now);
        return true;
    case CopyNeeds::NoneHeldByFile:
        // One that could not be removed is noted answered, and tried once
        // more, as a stale one is.
        if (!removeAnswered(save, nullptr))
            removeCopy(save);
        return false;
    case CopyNeeds::NoneHeldByLater:
    case CopyNeeds::NoneStale:
        removeCopy(save);
        return false;
    }
    return false;
}

namespace {

// The save's file, walked from its folder to be written; nothing, with why
// in *error, where it cannot be.
std::optional<WriteTarget> writeTargetOf(const InterruptedSave &save, QString *error)
{
    QString reason = qt_error_string(ENOENT);
    std::optional<WriteTarget> target =
        save.folder ? walkTargetIn(save.folder->handle.get(), save.folder->followed, save.fileName, &reason)
                    : std::nullopt;
    if (!target && error)
        *error = describe(QStringLiteral("The file could not be written:"), save.file, reason);
    return target;
}

// Puts the copy back; with `asked`, only where the file still is as the user
// was shown it when asked, at the instant the copy takes its place.
WriteOver putBack(const InterruptedSave &save, const std::optional<ListSeen> &asked, std::optional<QByteArray> *fileNow,
                  QString *error)
{
    const std::optional<WriteTarget> target = writeTargetOf(save, error);
    if (!target)
        return WriteOver::Failed;
    // A file that could not be read when the user was asked, and can be now,
    // holds lines the user was not shown: asked again, with them.
    if (asked && !*asked) {
        if (std::optional<QByteArray> now = fileNowOf(save)) {
            if (fileNow)
                *fileNow = std::move(now);
            return WriteOver::ChangedSince;
        }
    }
    // A copy past what the program reads of a list (a list kept with lines
    // another program dropped may be) is not put back: the list could not
    // be read after.
    const QString name = QFileInfo(save.file).fileName();
    const bool notes = std::any_of(pageSpecs().cbegin(), pageSpecs().cend(),
                                   [&](const PageSpec &spec) { return spec.notesFile() == name; });
    const qsizetype entries =
        notes ? qsizetype(-1) : SplitCollectionLines(decodeWindows1252(save.bytes)).size();
    if (const std::optional<QString> past = PastTheReadBound(save.bytes.size(), entries)) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), save.file, *past);
        return WriteOver::Failed;
    }
    const std::optional<QByteArray> noted = noteOf(save);
    const bool marked = note(save, kPuttingBack, true);
    // The copy being put back is the safety net: no copy of what the file
    // holds now.
    WriteWay way;
    way.inPlace = WriteWay::InPlace::WithoutCopy;
    way.entriesStandIn = EveryEntryStandsIn;
    if (asked)
        way.decidedOn = *asked;
    const WriteOver over = writeOver(*target, save.file, save.bytes, way, error);
    if (over == WriteOver::Written) {
        // The file holds the copy: once it holds anything else, the copy
        // is stale.
        note(save, seenNote(save.bytes), true);
        writeRecord(save, {stampOfBytes(save.bytes)});
        return over;
    }
    // Nothing was written: the file is as it was (or as its other writer
    // left it).
    if (marked && noted)
        note(save, *noted, true);
    else if (marked)
        forgetNote(save);
    if (changedSince(over) && fileNow)
        *fileNow = fileNowOf(save);
    return over;
}

} // namespace

ListSeen SeenWhenAsked(const InterruptedSave &save, const std::optional<QByteArray> &fileNow)
{
    return seenNow(save, fileNow);
}

WriteOver PutBackAsAsked(const InterruptedSave &save, const ListSeen &asked, std::optional<QByteArray> *fileNow,
                         QString *error)
{
    return putBack(save, asked, fileNow, error);
}

QStringList LinesOfBoth(const InterruptedSave &save, const QByteArray &fileNow)
{
    return LinesOfAll({save}, fileNow);
}

QStringList LinesLackedByFile(const QList<InterruptedSave> &saves, const QByteArray &fileNow)
{
    // The latest copy first, as the saves are given.
    QList<QStringList> copies;
    for (const InterruptedSave &save : saves)
        copies.append(SplitCollectionLines(decodeWindows1252(save.bytes)));
    return LinesLackingInAny(copies, SplitCollectionLines(decodeWindows1252(fileNow)));
}

QStringList LinesOfAll(const QList<InterruptedSave> &saves, const QByteArray &fileNow)
{
    HiddenSortedList all;
    all.insertAll(SplitCollectionLines(decodeWindows1252(fileNow)));
    all.insertAll(LinesLackedByFile(saves, fileNow));
    return all.items();
}

WriteOver KeepBothAsAsked(const InterruptedSave &save, const ListSeen &asked, std::optional<QByteArray> *fileNow,
                          QString *error)
{
    const std::optional<WriteTarget> target = writeTargetOf(save, error);
    // Both are known only where the file could be read when asked.
    if (!target || !fileNow || !*fileNow || !asked)
        return WriteOver::Failed;
    // Both, past what the program reads of a list, are not written.
    const QStringList both = LinesOfBoth(save, **fileNow);
    const QByteArray bytes = encodeWindows1252Lines(both);
    if (const std::optional<QString> past = PastTheReadBound(bytes.size(), both.size())) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), save.file, *past);
        return WriteOver::Failed;
    }
    WriteWay way = WayWithSafetyCopies();
    way.decidedOn = *asked;
    const WriteOver over = writeOver(*target, save.file, bytes, way, error);
    if (changedSince(over))
        *fileNow = fileNowOf(save);
    return over;
}

WriteOver KeepAllAsAsked(const QList<InterruptedSave> &saves, const ListSeen &asked,
                         std::optional<QByteArray> *fileNow, QString *error)
{
    if (saves.isEmpty())
        return WriteOver::Failed;
    const InterruptedSave &save = saves.constFirst();
    const std::optional<WriteTarget> target = writeTargetOf(save, error);
    if (!target || !fileNow || !*fileNow || !asked)
        return WriteOver::Failed;
    WriteWay way = WayWithSafetyCopies();
    way.decidedOn = *asked;
    const WriteOver over =
        writeOver(*target, save.file, encodeWindows1252Lines(LinesOfAll(saves, **fileNow)), way, error);
    if (changedSince(over))
        *fileNow = fileNowOf(save);
    return over;
}

bool DiscardInterruptedSave(const InterruptedSave &save, QString *error)
{
    QString reason;
    if (!fileOnDisk(save, &reason)) {
        if (error)
            *error = describe(QStringLiteral("The copy could not be removed:"), save.copy,
                              QStringLiteral("%1 could not be put on the disk first: %2")
                                  .arg(QString::fromUtf8(save.fileName), reason));
        return false;
    }
    return removeAnswered(save, error);
}

bool NoLongerAsked(const InterruptedSave &save)
{
    return noteOf(save) == kAnswered;
}

bool StillToBeAsked(const InterruptedSave &save, const std::optional<QByteArray> &fileNow)
{
    return whatCopyNeeds(save, fileNow, noteOf(save)) == CopyNeeds::Question;
}

bool WrittenSinceCutOff(const InterruptedSave &save, const std::optional<QByteArray> &fileNow)
{
    if (!fileNow)
        return false;
    // A note of the file as it stood after the cut-off save tells: one that
    // gives it as a later copy holds it does not.
    const std::optional<SeenNote> seen = seenOf(noteOf(save));
    if (seen && seen->later.isEmpty() && !holds(*seen, *fileNow))
        return true;
    // And whatever the note says (it goes with the file, and a rename takes
    // it away), the record of the file as the copy was first offered: the
    // file holds lines it did not hold then, nor as a later copy holds it.
    const ListSeen now = stampOfBytes(*fileNow);
    return listChangedSince(save.firstOffered, now) &&
        std::all_of(save.laterOffered.cbegin(), save.laterOffered.cend(),
                    [&](const ListSeen &later) { return listChangedSince(later, now); });
}

namespace {

// After a kill while a list was moved aside (where names cannot be swapped),
// its name may stand empty or hold nothing: the one working file of it that
// is no write's new file (see isUnnamedNewFile) takes its name back, in place
// of nothing, or of an empty list that the gate lets go (every entry of it,
// none, stands in that file). Where more than one such file stands, none
// is chosen: each is offered back.
// Whether a working file in `folder` bears the mark of a write's new file
// that never took its name (a hint for the words only, never a reason to
// remove it).
bool isUnnamedWorkingFileAt(int folder, const QByteArray &name)
{
    const FileHandle handle =
        openOwnFile(folder, name, {.oneName = true, .othersMayWrite = true, .largest = kLargestFileRead});
    return handle.isOpen() && isUnnamedNewFile(handle.get(), name);
}

// Versions another user's save kept beside a list in a folder a group
// shares (see keptBeside: a member may write the owner's list with a second
// name, but may not hold it alone while it is written): her file stays under
// its working name, which no start of another user takes as its own. Where
// the rule for other users' copies in that folder trusts it (an ordinary
// file with one name, looked at without following a link, no larger than
// the program reads, with the list's group and mode, its maker one who may
// write the list, in a folder that may hold such copies) and it bears the
// program's mark of a version kept beside, it is given a copy's name, as a
// version the user's own save kept is, so that the start offers it back
// with the list's other copies, told as hers; nothing of it is read as the
// user's own, and it is never removed here. One the rule does not trust
// (another folder, another mode, a second name, a link) stays as it is:
// only she can be offered it, at her own next start.
void keepOthersKeptBeside(const CopyPlace &place, const QByteArray &list, const QList<QByteArray> &names)
{
    const int folder = place.handle.get();
    HeldFile held;
    if (!spelled(list) || !holdFile(folder, list, held) || !userMayWrite(folder, list))
        return;
    const SharedCopiesRule rule(folder, held.info, held.held.get());
    if (!rule.fits())
        return;
    for (const QByteArray &name : names) {
        CopyMaker maker;
        const FileHandle handle = openOwnOrTrustedCopy(
            folder, name, {.oneName = true, .othersMayWrite = true, .largest = kLargestFileRead}, &rule, &maker);
        if (!handle.isOpen() || maker.owner == ::geteuid() || !isKeptBesideFile(handle.get(), name))
            continue;
        // Where another file took its name meanwhile, the start reads the
        // copy only as the rule trusts it, as any other user's copy.
        KeepAsCopy(place, name, QFile::decodeName(list), CopyKind::KeptBeside);
    }
}

void nameMovedAsideBack(int folder, const QByteArray &list, const QList<QByteArray> &working)
{
    const std::optional<QByteArray> now = readOrdinaryFileAt(folder, list);
    const bool missing = !infoAt(folder, list).has_value();
    if (!missing && (!now || !SplitCollectionLines(decodeWindows1252(*now)).isEmpty()))
        return;
    QList<QByteArray> aside;
    for (const QByteArray &name : working) {
        const FileHandle handle =
            openOwnFile(folder, name, {.oneName = true, .othersMayWrite = true, .largest = kLargestFileRead});
        if (handle.isOpen() && !isUnnamedNewFile(handle.get(), name))
            aside.append(name);
    }
    if (aside.size() != 1)
        return;
    if (!missing && removeLeftover(folder, list, aside.first(), EveryEntryStandsIn) != LeftoverFate::Removed)
        return;
    if (giveName(folder, aside.first(), list, Naming::ReplacingNothing)) {
        QString unsynced;
        folderSynced(folder, &unsynced);
    }
}

} // namespace

QStringList RemoveUnfinishedSaves(const QString &folder, const QStringList &fileNames, const QStringList &otherFiles)
{
    QStringList unoffered;
    const Place files = OpenedCopyPlace(folder);
    if (!files)
        return unoffered;
    // Where a file is a link, its writes went where the link leads, as the
    // writer follows it: its working files stand beside the file it names.
    // Each folder once, by what it is.
    struct Folder {
        Place place;
        QList<QByteArray> names;
        QList<QByteArray> others;
    };
    std::map<std::pair<quint64, quint64>, Folder> folders;
    const auto add = [&](int held, const QByteArray &followed, const QByteArray &name, bool list) {
        const std::optional<FileIdentity> identity = identityOf(held);
        if (!identity)
            return;
        Folder &entry = folders[{identity->device, identity->inode}];
        if (!entry.place)
            entry.place = held == files->handle.get() ? files : HeldCopyPlace(held, followed);
        entry.names.append(name);
        if (!list)
            entry.others.append(name);
    };
    for (const QString &fileName : fileNames + otherFiles) {
        const bool list = !otherFiles.contains(fileName);
        const QByteArray name = native(fileName);
        add(files->handle.get(), files->followed, name, list);
        if (!isLinkAt(files->handle.get(), name))
            continue;
        QString unfollowed;
        if (const std::optional<WalkedPath> target = walkPathFrom(files->handle.get(), files->followed, name, &unfollowed))
            add(target->folder.get(), parentPath(target->followed), target->name, list);
    }
    for (const auto &[identity, each] : folders) {
        if (!each.place)
            continue;
        const int handle = each.place->handle.get();
        // The working files of each file, of the user's own.
        std::map<QByteArray, QList<QByteArray>> workingOf;
        // And those of another user, of a list.
        std::map<QByteArray, QList<QByteArray>> othersOf;
        for (const QByteArray &name : namesIn(*each.place)) {
            const std::optional<QByteArray> file = fileOfWorkingName(name);
            if (!file || !each.names.contains(*file))
                continue;
            if (isOwnOrdinaryFileAt(handle, name, kAnyOwnFile))
                workingOf[*file].append(name);
            else if (!each.others.contains(*file))
                othersOf[*file].append(name);
        }
        for (const auto &[file, names] : othersOf)
            keepOthersKeptBeside(*each.place, file, names);
        for (const auto &[file, names] : workingOf) {
            if (each.others.contains(file)) {
                // The program's own files (the guard): they never hold a
                // user's line, and one a writer still holds stays.
                for (const QByteArray &name : names)
                    removeWorkingFileUnlessHeld(handle, name);
                continue;
            }
            nameMovedAsideBack(handle, file, names);
            // A working file of a list goes only through the gate, whatever
            // it is (the mark of a write's new file that never took its
            // name tells only how to name it): where every entry of it
            // stands in the list. Otherwise it is offered back as the copy
            // of a save cut off is, beside the list's name or beside the
            // file its link names, where the writer left it. One with
            // another name too, one a writer holds, or one gone is left
            // alone.
            for (const QByteArray &name : names) {
                if (!infoAt(handle, name))
                    continue; // named back just now
                // What it is, as far as the start can tell: beside a list
                // with a second name (written in place, never through a new
                // file), a new version kept beside it; one that bears the
                // mark, a write's new file never named; else, beside the
                // list, another version of it (or a file made under that
                // name), and with no list, the list moved aside.
                const StandsAt list = whatStandsAt(handle, file);
                const CopyKind kind = list == StandsAt::FileWithSecondName ? CopyKind::KeptBeside
                    : isUnnamedWorkingFileAt(handle, name)             ? CopyKind::UnfinishedSave
                    : list != StandsAt::Nothing                        ? CopyKind::ReplacedVersion
                                                                       : CopyKind::MovedAside;
                // (A copy's name spells its file's name: beside a file whose
                // name cannot be spelled, one that a link names, it stays as
                // it is.)
                QByteArray copy;
                if (removeLeftover(handle, name, file, EveryEntryStandsIn) == LeftoverFate::Kept && spelled(file) &&
                    KeepAsCopy(*each.place, name, QFile::decodeName(file), kind, &copy) &&
                    !readLeftover(*each.place, copy, nullptr, nullptr))
                    unoffered.append(each.place == files ? QDir(folder).filePath(QFile::decodeName(copy))
                                                         : each.place->path + QLatin1Char('/') +
                                             QFile::decodeName(copy));
            }
        }
    }
    return unoffered;
}

} // namespace hoardlin
