#include "frame/Startup.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <QHash>
#include <QSet>
#include <fcntl.h>
#include <unistd.h>

#include "collection/BackupStore.h"
#include "collection/ExportNotes.h"
#include "collection/KeptTexts.h"
#include "collection/LinesLacking.h"
#include "collection/PageSpec.h"
#include "collection/ShownList.h"
#include "collection/InterruptedSaves.h"
#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/Users.h"
#include "frame/Frame.h"
#include "pages/CollectionView.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/AppInfo.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "disk/Handle.h"

namespace hoardlin {
namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(shownPath(path));
}

const QString kProgramEnds = QStringLiteral("\n\nThe program ends.");

// Says what kept the guard from being taken; the program goes on.
void tellGuardFailed(const InstanceLock &lock)
{
    messageBox().show(
        QStringLiteral("Dediredo Hoardlin could not make sure that no other copy of it is running with the collection "
                       "in\n%1\n\nIts guard file could not be %2:\n%3\n%4\n\nThe program starts all the same. Before "
                       "it adds to a list or saves one, it still checks whether another program has changed it. "
                       "What a save that did not end may have left is neither asked about nor touched at this "
                       "start, as another copy may be saving this very moment.")
            .arg(native(dataFolder()), lock.failedStep(), native(lock.path()), lock.failureReason()),
        kStyleExclamation, kAppTitle);
}

QString linesCount(qsizetype lines)
{
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

QString linesText(const QByteArray &bytes)
{
    return linesCount(SplitCollectionLines(decodeWindows1252(bytes)).size());
}

// What the saves asked about wrote: the data folder's files, or a file that
// Save To Phone / PC wrote.
enum class Written { DataFiles, Export };

// Whether the question about a copy offers to keep the lines of both: where
// each holds lines the other lacks, for a list of the data folder (a page's
// notes are a text, which has no list's order to put lines in).
bool offersBoth(const InterruptedSave &save, const std::optional<QByteArray> &fileNow, Written written)
{
    if (written != Written::DataFiles || !fileNow)
        return false;
    const QString name = QFileInfo(save.file).fileName();
    if (std::any_of(pageSpecs().cbegin(), pageSpecs().cend(),
                    [&](const PageSpec &spec) { return spec.notesFile() == name; }))
        return false;
    const QString file = decodeWindows1252(*fileNow);
    const QString copy = decodeWindows1252(save.bytes);
    return LinesLackingIn(file, copy).count > 0 && LinesLackingIn(copy, file).count > 0;
}

// The question about a file's one copy.
QString interruptedSaveQuestion(const InterruptedSave &save, const std::optional<QByteArray> &fileNow,
                                Written written, int again)
{
    const bool writtenSince = WrittenSinceCutOff(save, fileNow);
    const QString name = QFileInfo(save.file).fileName();
    const QStringList dataFiles = requiredDataFiles();
    const auto backupOf = std::find_if(dataFiles.cbegin(), dataFiles.cend(),
                                       [&](const QString &dataFile) { return backupNameOf(dataFile) == name; });
    const auto notesOf = std::find_if(pageSpecs().cbegin(), pageSpecs().cend(),
                                      [&](const PageSpec &spec) { return spec.notesFile() == name; });
    const bool notes = notesOf != pageSpecs().cend();
    QString what = QStringLiteral("list");
    QString saved = name;
    // How the file's writes are named: a list is written by an add or a
    // save, a page's notes by a save, a backup by Create Backup.
    QString writes = QStringLiteral("an add or a save");
    if (backupOf != dataFiles.cend()) {
        what = QStringLiteral("backup");
        saved = QStringLiteral("%1, the backup of %2,").arg(name, *backupOf);
        writes = QStringLiteral("a write");
    } else if (notes) {
        what = QStringLiteral("text");
        saved = QStringLiteral("%1, the notes of the %2 page,").arg(name, notesOf->name);
        writes = QStringLiteral("a save");
    }
    // What the file is named in the words that tell what a write left
    // beside it (the user's own always).
    const QString besideWhat = saved;
    // Another user's save of a file the folder's users share.
    if (save.owner != ::geteuid())
        saved += QStringLiteral(" by %1").arg(userNameForMessage(save.owner));
    const QString stopped = QStringLiteral("did not end: the program or the computer stopped while the file was "
                                           "being written, so it may hold part of the new %1 and part of the old "
                                           "one.\n\n");
    const QString day = save.made.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = save.made.toString(QStringLiteral("HH:mm:ss"));
    // What happened, as far as the copy's name tells it: a write in place
    // cut off; a write's own new file that never took the file's place; a
    // new version kept beside a file with a second name; the file moved
    // aside by a write cut off; or a file under the file's working name
    // that bears no mark of a write's new file, which may be one of several
    // things, each named.
    const QString writeOf = (backupOf != dataFiles.cend() ? QStringLiteral("A write of %1")
                             : notes                        ? QStringLiteral("A save of %1")
                                                            : QStringLiteral("An add or a save of %1"))
                                .arg(saved);
    QString text;
    if (save.kind == CopyKind::ReplacedVersion)
        text = QStringLiteral("A file stood beside %1 under the working name that %2 gives the new version while it "
                              "writes it, and it bears no mark of such a new version. It may be what %2 cut off "
                              "left there: the %3 as it stood before, or another program's version of it, taken "
                              "out of its place by the new version; or the %3 moved aside by a save while another "
                              "program (a shell's >>, say) made %4 anew; or a file that another program or you "
                              "made under that name. It holds lines the %3 lacks, so it was kept.\n\n")
                   .arg(besideWhat, writes, what, name);
    else if (save.kind == CopyKind::UnfinishedSave)
        text = QStringLiteral("%1 was cut off: the program or the computer stopped before its new version could take "
                              "the place of the %2, or after it had to give that place back. The new version holds "
                              "lines the %2 lacks (lines typed for that save, or lines another program wrote into "
                              "it), so it was kept.\n\n")
                   .arg(writeOf, what);
    else if (save.kind == CopyKind::KeptBeside)
        text = QStringLiteral("%1 could not write it: it has a second name, so it is written in place, and other "
                              "programs could not be kept from it while it was written. Its new version was kept "
                              "beside it instead. The new version holds lines the %2 lacks, so it is offered "
                              "here.\n\n")
                   .arg(writeOf, what);
    else if (save.kind == CopyKind::LinesKept)
        text = QStringLiteral("%1 ended without writing it, while another program kept changing it: that program had "
                              "built on the program's own new version of the %2 and dropped lines that stood in the "
                              "%2 meanwhile. So that none of them was lost, the %2 as it stood then, with those "
                              "lines, was kept.\n\n")
                   .arg(writeOf, what);
    else if (save.kind == CopyKind::MovedAside)
        text = QStringLiteral("%1 was cut off: the program or the computer stopped while the %2 was moved aside to "
                              "make room for its new version (the file system cannot swap two names in one "
                              "step).\n\n")
                   .arg(writeOf, what);
    else if (written == Written::Export)
        text = QStringLiteral("Save To Phone / PC into\n%1\nbegan on %2 at %3 to write %4 and ")
                   .arg(native(QFileInfo(save.file).path()), day, time, name) +
            stopped.arg(QStringLiteral("text"));
    else
        text = QStringLiteral("A save of %1 that began on %2 at %3 ").arg(saved, day, time) + stopped.arg(what);
    if (save.kind == CopyKind::OldBytes)
        text += QStringLiteral("A copy of %1 as it was before that save, with %2, is kept in\n%3\n")
                    .arg(name, linesText(save.bytes), native(save.copy));
    else if (save.kind == CopyKind::UnfinishedSave || save.kind == CopyKind::KeptBeside)
        text += QStringLiteral("That new version, last written on %1 at %2, with %3, is kept as a copy in\n%4\n")
                    .arg(day, time, linesText(save.bytes), native(save.copy));
    else if (save.kind == CopyKind::ReplacedVersion || save.kind == CopyKind::LinesKept)
        text += QStringLiteral("That file, last written on %1 at %2, with %3, is kept as a copy in\n%4\n")
                    .arg(day, time, linesText(save.bytes), native(save.copy));
    else
        text += QStringLiteral("That %1, last written on %2 at %3, with %4, is kept as a copy in\n%5\n")
                    .arg(what, day, time, linesText(save.bytes), native(save.copy));
    if (fileNow && writtenSince)
        text += QStringLiteral("%1 now holds %2, and it was written after that save was cut off (by this program or "
                               "another), so it may hold lines that the copy has not.\n\n")
                    .arg(name, linesText(*fileNow));
    else if (fileNow)
        text += QStringLiteral("%1 now holds %2.\n\n").arg(name, linesText(*fileNow));
    else if (QFileInfo::exists(save.file))
        text += QStringLiteral("%1 cannot be read now.\n\n").arg(name);
    else
        text += QStringLiteral("%1 is not there now.\n\n").arg(name);
    // Whatever is known of how the file was written since, the lines a Yes
    // would drop are named from the file as it is.
    const QString copyText = decodeWindows1252(save.bytes);
    const LinesLacking onlyInFile =
        fileNow ? LinesLackingIn(decodeWindows1252(*fileNow), copyText) : LinesLacking();
    text += LinesLackingText(name, onlyInFile, QStringLiteral("this copy"));
    // Where the copy is the list as a save left it under its working name,
    // or Keep Both is offered, the lines a No would drop too.
    const bool both = offersBoth(save, fileNow, written);
    const LinesLacking onlyInCopy =
        LinesLackingIn(SplitCollectionLines(copyText),
                       fileNow ? SplitCollectionLines(decodeWindows1252(*fileNow)) : QStringList());
    if (save.kind != CopyKind::OldBytes || both)
        text += LinesLackingText(QStringLiteral("The copy"), onlyInCopy, name);
    const QString cancel = again >= kKeepsChanging
        ? QStringLiteral("Cancel: leave both as they are, and see %1 as it is once the program has started; you will "
                         "be asked again at the next start.")
        : QString();
    const QString keepBoth = both
        ? QStringLiteral("Keep Both: add the %1 that only the copy holds to %2 and sort all its lines anew, in the "
                         "order the program keeps a list in, then delete the copy: every line of both stays.\n")
              .arg(linesCount(onlyInCopy.count), name)
        : QString();
    // Where Keep Both is offered, Yes and No each drop lines: they say so.
    const QString no = both ? QStringLiteral("No: keep %1 as it is now and delete the copy, and with it the %2 that "
                                             "only the copy holds.\n")
                                  .arg(name, linesCount(onlyInCopy.count))
                            : QStringLiteral("No: keep %1 as it is now and delete the copy.\n").arg(name);
    if (fileNow && writtenSince)
        return text + QStringLiteral("Yes: put that copy back in place of %1: its %2 replace the %3 that %1 holds "
                                     "now, newer lines among them.\n")
                          .arg(name, linesText(save.bytes), linesText(*fileNow)) +
            keepBoth + no +
            (cancel.isEmpty() ? QStringLiteral("Cancel: leave both as they are, %1 as it is now and the copy; you "
                                               "will be asked again at the next start.")
                              : cancel)
                .arg(name);
    const QString yes = both ? QStringLiteral("Yes: put that copy back in place of %1, and lose the %2 that only %1 "
                                              "holds.\n")
                                   .arg(name, linesCount(onlyInFile.count))
                             : QStringLiteral("Yes: put that copy back in place of %1.\n").arg(name);
    return text + yes + keepBoth + no +
        (cancel.isEmpty() ? QStringLiteral("Cancel: leave both as they are; you will be asked again at the next start.")
                          : cancel.arg(name));
}

// Where a copy stays after a put-back or a No because it is another user's,
// in a folder the user may not delete files in: who can, and what it comes
// to. Empty where it is no such copy.
QString whoMayDelete(const InterruptedSave &save, bool putBack)
{
    if (save.owner == ::geteuid() || !save.place ||
        userMayChangeNamesIn(save.place->handle.get()))
        return {};
    const QString name = QFileInfo(save.file).fileName();
    const QString who = QStringLiteral("\n\nThe copy was left by %1, and only a user who may delete files in its "
                                       "folder can delete it. ")
                            .arg(userNameForMessage(save.owner));
    // Once answered, no start asks about it again, as long as the list can
    // note it.
    if (NoLongerAsked(save))
        return who + QStringLiteral("No start asks about it again, and the next start by such a user deletes it: %1 "
                                    "notes that it was answered.")
                         .arg(name);
    if (putBack)
        return who + QStringLiteral("It is no longer needed: the next start by such a user deletes it without a "
                                    "question, as long as %1 holds what was put back. %1 could not note that it was "
                                    "answered (its file system may keep no extended attributes): should %1 be "
                                    "written before then, that start asks about it again; answer No, as Yes would "
                                    "put these older lines over newer ones.")
                         .arg(name);
    return who + QStringLiteral("Until one of them does, every start by a user who may write %1 asks about it: %1 "
                                "could not note that it was answered (its file system may keep no extended "
                                "attributes).")
                     .arg(name);
}

// Asks, for a file's one copy still to be asked about (see offerBack),
// whether to put it back, to drop it, to add its lines to its list (where
// each holds lines the other lacks), or to leave both as they are until the
// next start. Each is looked at again just before it is asked about. A copy
// already asked about at this start (`asked`) is not asked about again.
// True where no copy is left to ask about at a later start.
bool offerEach(const QList<InterruptedSave> &saves, Written written, QSet<QString> *asked)
{
    bool settled = true;
    for (const InterruptedSave &save : saves) {
        if (asked->contains(save.copy)) {
            settled = false;
            continue;
        }
        std::optional<QByteArray> fileNow;
        if (!StillInterrupted(save, &fileNow))
            continue;
        asked->insert(save.copy);
        const QString name = QFileInfo(save.file).fileName();
        const QString copy = native(save.copy);
        // A Yes puts the copy back over the file as the question showed it,
        // and Keep Both writes the file with the copy's lines added, each
        // compared at the instant the new bytes take its place: where it was
        // changed while the question stood, the question comes again,
        // saying so, with the file as it is now.
        ListSeen decidedOn;
        MessageAnswer answer = MessageAnswer::Cancel;
        QString error;
        const SaveOutcome outcome = WriteAsDecided(
            [&](int again) {
                decidedOn = SeenWhenAsked(save, fileNow);
                answer = messageBox().show(ChangedAgainText(name, again) +
                                               interruptedSaveQuestion(save, fileNow, written, again),
                                           offersBoth(save, fileNow, written) ? kStyleExclamationYesKeepBothNoCancel
                                                                              : kStyleExclamationYesNoCancel,
                                           kAppTitle);
                return answer == MessageAnswer::Yes || answer == MessageAnswer::KeepBoth ? Decision::Answered
                                                                                         : Decision::Declined;
            },
            [&] {
                return answer == MessageAnswer::KeepBoth ? KeepBothAsAsked(save, decidedOn, &fileNow, &error)
                                                         : PutBackAsAsked(save, decidedOn, &fileNow, &error);
            });
        const bool bothKept = answer == MessageAnswer::KeepBoth && outcome == SaveOutcome::Written;
        const bool putBack = answer == MessageAnswer::Yes && outcome == SaveOutcome::Written;
        if (answer == MessageAnswer::Cancel)
            settled = false;
        QString failed;
        if (answer == MessageAnswer::Yes && !putBack)
            failed = QStringLiteral("%1 could not be put back from its copy. The copy is kept in\n%2\nand you will "
                                    "be asked again at the next start.\n\n%3");
        else if (answer == MessageAnswer::KeepBoth && !bothKept)
            failed = QStringLiteral("The copy's lines could not be added to %1. The copy is kept in\n%2\nand you "
                                    "will be asked again at the next start.\n\n%3");
        else if (putBack && !DiscardInterruptedSave(save, &error))
            failed = QStringLiteral("%1 was put back from its copy, but the copy could not be deleted:\n%2\n\n%3");
        else if (bothKept && !DiscardInterruptedSave(save, &error))
            failed = QStringLiteral("%1 now holds the lines of both, but the copy could not be deleted:\n%2\n\n%3");
        else if (answer == MessageAnswer::No && !DiscardInterruptedSave(save, &error))
            failed = QStringLiteral("The copy of %1 could not be deleted. It is kept in\n%2\nand you will be asked "
                                    "again at the next start.\n\n%3");
        if (failed.isEmpty())
            continue;
        settled = false;
        failed = failed.arg(name, copy, error);
        const bool notDeleted = putBack || bothKept || answer == MessageAnswer::No;
        if (notDeleted)
            failed += whoMayDelete(save, putBack);
        messageBox().show(failed, kStyleExclamation, kAppTitle);
    }
    return settled;
}

// How many copies of one file the question about them all names; it
// counts the rest.
constexpr qsizetype kCopiesNamed = 5;

// One copy as the question about all the copies of its file names it: where
// it stands, what it is, when it was last written, its lines, and whose it
// is where it is another user's.
QString copyLine(const InterruptedSave &save, const QString &what)
{
    const QString day = save.made.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = save.made.toString(QStringLiteral("HH:mm:ss"));
    QString is;
    switch (save.kind) {
    case CopyKind::OldBytes:
        is = QStringLiteral("the %1 as it was before a save that began on %2 at %3").arg(what, day, time);
        break;
    case CopyKind::UnfinishedSave:
        is = QStringLiteral("a save's new version that never took the %1's place, last written on %2 at %3")
                 .arg(what, day, time);
        break;
    case CopyKind::KeptBeside:
        is = QStringLiteral("a new version a save kept beside the %1, last written on %2 at %3").arg(what, day, time);
        break;
    case CopyKind::MovedAside:
        is = QStringLiteral("the %1, moved aside by a save that was cut off, last written on %2 at %3")
                 .arg(what, day, time);
        break;
    case CopyKind::LinesKept:
        is = QStringLiteral("the %1 with lines another program dropped, kept where a save ended without writing, on "
                            "%2 at %3")
                 .arg(what, day, time);
        break;
    case CopyKind::ReplacedVersion:
        is = QStringLiteral("a file that stood under the %1's working name, last written on %2 at %3")
                 .arg(what, day, time);
        break;
    }
    QString line = native(save.copy) + QStringLiteral(": ") + is + QStringLiteral(", with ") + linesText(save.bytes);
    if (save.owner != ::geteuid())
        line += QStringLiteral(", left by %1").arg(userNameForMessage(save.owner));
    return line + QLatin1Char('\n');
}

// Lines given as they are, named as lines lacking are.
LinesLacking linesNamed(const QStringList &lines)
{
    return LinesLackingIn(lines, QStringList());
}

// What the question about all the copies of one file (the latest first)
// weighs: the lines the file holds that the latest copy lacks, those the
// earlier copies hold that the latest lacks (a Yes drops both), and those
// the copies hold that the file lacks (a No drops them).
struct CopiesWeighed {
    LinesLacking onlyInFile;
    LinesLacking onlyInEarlier;
    LinesLacking onlyInCopies;
    bool offersAll = false;
};

CopiesWeighed weighCopies(const QList<InterruptedSave> &saves, const std::optional<QByteArray> &fileNow,
                          Written written)
{
    CopiesWeighed weighed;
    const InterruptedSave &latest = saves.constFirst();
    const QStringList latestLines = SplitCollectionLines(decodeWindows1252(latest.bytes));
    if (fileNow)
        weighed.onlyInFile = LinesLackingIn(SplitCollectionLines(decodeWindows1252(*fileNow)), latestLines);
    weighed.onlyInEarlier = linesNamed(LinesLackedByFile(saves.mid(1), latest.bytes));
    weighed.onlyInCopies = linesNamed(LinesLackedByFile(saves, fileNow.value_or(QByteArray())));
    const QString name = QFileInfo(latest.file).fileName();
    const bool notes = std::any_of(pageSpecs().cbegin(), pageSpecs().cend(),
                                   [&](const PageSpec &spec) { return spec.notesFile() == name; });
    weighed.offersAll = written == Written::DataFiles && !notes && fileNow && weighed.onlyInCopies.count > 0 &&
        (weighed.onlyInFile.count > 0 || weighed.onlyInEarlier.count > 0);
    return weighed;
}

// The one question about every copy of one file still to be asked about at
// this start (the latest first, at least two): each is named, and each
// answer covers them all.
QString copiesQuestion(const QList<InterruptedSave> &saves, const std::optional<QByteArray> &fileNow,
                       const CopiesWeighed &weighed, int again)
{
    const InterruptedSave &latest = saves.constFirst();
    const QString name = QFileInfo(latest.file).fileName();
    const QStringList dataFiles = requiredDataFiles();
    const bool backup = std::any_of(dataFiles.cbegin(), dataFiles.cend(),
                                    [&](const QString &dataFile) { return backupNameOf(dataFile) == name; });
    const bool notes = std::any_of(pageSpecs().cbegin(), pageSpecs().cend(),
                                   [&](const PageSpec &spec) { return spec.notesFile() == name; });
    const QString what = backup ? QStringLiteral("backup") : notes ? QStringLiteral("text") : QStringLiteral("list");
    const qsizetype count = saves.size();
    QString text = QStringLiteral("%1 has %2 copies left by writes that did not end, the latest first:\n")
                       .arg(name)
                       .arg(count);
    for (qsizetype i = 0; i < count && i < kCopiesNamed; ++i)
        text += copyLine(saves[i], what);
    if (count > kCopiesNamed)
        text += QStringLiteral("%1and %2 more.\n").arg(QChar(0x2026)).arg(count - kCopiesNamed);
    const bool writtenSince = WrittenSinceCutOff(latest, fileNow);
    if (fileNow && writtenSince)
        text += QStringLiteral("%1 now holds %2, and it was written after the latest of those writes was cut off (by "
                               "this program or another), so it may hold lines that the copies have not.\n\n")
                    .arg(name, linesText(*fileNow));
    else if (fileNow)
        text += QStringLiteral("%1 now holds %2.\n\n").arg(name, linesText(*fileNow));
    else if (QFileInfo::exists(latest.file))
        text += QStringLiteral("%1 cannot be read now.\n\n").arg(name);
    else
        text += QStringLiteral("%1 is not there now.\n\n").arg(name);
    text += LinesLackingText(name, weighed.onlyInFile, QStringLiteral("the latest copy"));
    text += LinesLackingTextOfMany(QStringLiteral("The earlier copies"), weighed.onlyInEarlier,
                                   QStringLiteral("the latest copy"));
    text += LinesLackingTextOfMany(QStringLiteral("The copies"), weighed.onlyInCopies, name);
    const QString all = QStringLiteral("all %1 copies").arg(count);
    QString yes = QStringLiteral("Yes: put the latest copy back in place of %1 and delete %2").arg(name, all);
    if (weighed.onlyInFile.count > 0 || weighed.onlyInEarlier.count > 0)
        yes += QStringLiteral(", and lose the lines named above that the latest copy lacks");
    yes += QStringLiteral(".\n");
    const QString keepAll = weighed.offersAll
        ? QStringLiteral("Keep Both: add the %1 that only the copies hold to %2 and sort all its lines anew, in the "
                         "order the program keeps a list in, then delete %3: every line of each stays.\n")
              .arg(linesCount(weighed.onlyInCopies.count), name, all)
        : QString();
    QString no = QStringLiteral("No: keep %1 as it is now and delete %2").arg(name, all);
    if (weighed.onlyInCopies.count > 0)
        no += QStringLiteral(", and with them the %1 that only the copies hold").arg(linesCount(weighed.onlyInCopies.count));
    no += QStringLiteral(".\n");
    const QString cancel = again >= kKeepsChanging
        ? QStringLiteral("Cancel: leave them all as they are, and see %1 as it is once the program has started; you "
                         "will be asked about them again, in one question, at the next start.")
              .arg(name)
        : QStringLiteral("Cancel: leave them all as they are; you will be asked about them again, in one question, "
                         "at the next start.");
    return text + yes + keepAll + no + cancel;
}

// Asks once about every copy of one file still to be asked about (the latest
// first, at least two), the file holding `fileNow`: Yes puts the latest back
// and deletes them all, Keep Both adds every line they hold that the file
// lacks and deletes them all, No deletes them all, Cancel leaves them all for
// the next start, which asks about them again in one question. A Yes or a
// Keep Both writes only over the file as the question showed it; where it
// was changed meanwhile, the question comes again. True where none is left.
bool offerTogether(const QList<InterruptedSave> &saves, std::optional<QByteArray> fileNow, Written written,
                   QSet<QString> *asked)
{
    for (const InterruptedSave &save : saves)
        asked->insert(save.copy);
    const InterruptedSave &latest = saves.constFirst();
    const QString name = QFileInfo(latest.file).fileName();
    ListSeen decidedOn;
    MessageAnswer answer = MessageAnswer::Cancel;
    QString error;
    const SaveOutcome outcome = WriteAsDecided(
        [&](int again) {
            decidedOn = SeenWhenAsked(latest, fileNow);
            const CopiesWeighed weighed = weighCopies(saves, fileNow, written);
            answer = messageBox().show(ChangedAgainText(name, again) + copiesQuestion(saves, fileNow, weighed, again),
                                       weighed.offersAll ? kStyleExclamationYesKeepBothNoCancel
                                                         : kStyleExclamationYesNoCancel,
                                       kAppTitle);
            return answer == MessageAnswer::Yes || answer == MessageAnswer::KeepBoth ? Decision::Answered
                                                                                     : Decision::Declined;
        },
        [&] {
            return answer == MessageAnswer::KeepBoth ? KeepAllAsAsked(saves, decidedOn, &fileNow, &error)
                                                     : PutBackAsAsked(latest, decidedOn, &fileNow, &error);
        });
    if (answer == MessageAnswer::Cancel)
        return false;
    const bool writes = answer == MessageAnswer::Yes || answer == MessageAnswer::KeepBoth;
    if (writes && outcome != SaveOutcome::Written) {
        messageBox().show((answer == MessageAnswer::Yes
                               ? QStringLiteral("%1 could not be put back from its latest copy. The copies are kept, "
                                                "and you will be asked about them again at the next start.\n\n%2")
                               : QStringLiteral("The copies' lines could not be added to %1. The copies are kept, "
                                                "and you will be asked about them again at the next start.\n\n%2"))
                              .arg(name, error),
                          kStyleExclamation, kAppTitle);
        return false;
    }
    QStringList kept;
    QString why;
    for (const InterruptedSave &save : saves) {
        QString failed;
        if (DiscardInterruptedSave(save, &failed))
            continue;
        kept << native(save.copy);
        if (why.isEmpty())
            why = failed + whoMayDelete(save, answer == MessageAnswer::Yes);
    }
    if (kept.isEmpty())
        return true;
    const QString done = answer == MessageAnswer::Yes      ? QStringLiteral("%1 was put back from its latest copy, but ")
        : answer == MessageAnswer::KeepBoth                ? QStringLiteral("%1 now holds the lines of all, but ")
                                                           : QStringLiteral("%1 is kept as it is, but ");
    messageBox().show(done.arg(name) +
                          QStringLiteral("%1 of its copies could not be deleted:\n%2\n\n%3")
                              .arg(kept.size())
                              .arg(kept.join(QLatin1Char('\n')), why),
                      kStyleExclamation, kAppTitle);
    return false;
}

// Asks about every copy that writes left behind: the copies of one file
// that are still to be asked about (they come together, the latest first,
// and each is looked at again first) in one question where there are
// several (see offerTogether), else one by one (see offerEach). True where
// no copy is left to ask about at a later start.
bool offerBack(const QList<InterruptedSave> &saves, Written written, QSet<QString> *asked)
{
    bool settled = true;
    for (qsizetype first = 0; first < saves.size();) {
        qsizetype end = first;
        while (end < saves.size() && saves[end].file == saves[first].file)
            ++end;
        QList<InterruptedSave> still;
        std::optional<QByteArray> fileNow;
        for (qsizetype i = first; i < end; ++i) {
            if (asked->contains(saves[i].copy)) {
                settled = false;
                continue;
            }
            std::optional<QByteArray> now;
            if (StillInterrupted(saves[i], &now)) {
                still.append(saves[i]);
                fileNow = std::move(now);
            }
        }
        settled = (still.size() > 1 ? offerTogether(still, fileNow, written, asked)
                                    : offerEach(still, written, asked)) &&
            settled;
        first = end;
    }
    return settled;
}

// What writes of the data folder's files left: working files that never
// took their file's name go (the guard's too), and copies of files written
// in place are offered back.
void offerInterruptedSaves(QSet<QString> *asked)
{
    QStringList written = requiredDataFiles();
    for (const QString &name : requiredDataFiles())
        written << backupNameOf(name);
    const QStringList unoffered = RemoveUnfinishedSaves(dataFolder(), written, {InstanceLock::guardName()});
    // Named once: kept under a copy's name, a later start does not find
    // them among what writes left.
    if (!unoffered.isEmpty()) {
        QStringList shown;
        for (const QString &path : unoffered)
            shown << native(path);
        messageBox().show(
            QStringLiteral("An add or a save that did not end left a file beside a list that may hold lines the list does "
                           "not. It is larger than the %1 MiB that Dediredo Hoardlin reads of any one file, or it "
                           "could not be read, so it cannot be offered back here; it is kept as it is:\n%2\n\n"
                           "Look at it yourself, and delete it once you no longer need it.")
                .arg(kLargestFileRead / (1024 * 1024))
                .arg(shown.join(QLatin1Char('\n'))),
            kStyleExclamation, kAppTitle);
    }
    offerBack(FindInterruptedSaves(dataFolder(), written), Written::DataFiles, asked);
}

// What exports (Save To Phone / PC) that did not end left in the folders
// they wrote to, as their notes name it: the new file of one cut off before
// its rename goes, and the copy of one cut off while it wrote a file in
// place is offered back, as for a list, as long as its name still leads to
// that file. A note goes once nothing of its export is left to ask about;
// one whose folder cannot be reached now (a phone not plugged in) stays for
// a later start, and so does one whose file is another now (its copies are
// left as they are).
void offerCutOffExports(QSet<QString> *asked)
{
    QStringList unsure;
    for (const std::unique_ptr<ExportNote> &note : UnendedExports()) {
        bool settled = RemoveUnfinishedExport(*note, &unsure) != NotedFolder::Missing;
        if (note->inPlace() || note->earlierForm()) {
            NotedFolder folder = NotedFolder::Other;
            const std::shared_ptr<const CopyPlace> place = InPlaceExportFolder(*note, &folder);
            const QByteArray name = note->inPlace() ? note->inPlace()->name
                                                    : note->path().mid(note->path().lastIndexOf('/') + 1);
            if (place)
                settled = offerBack(FindInterruptedSaves(place, {QFile::decodeName(name)}), Written::Export, asked) &&
                    settled;
            else if (note->inPlace() || folder == NotedFolder::Missing)
                settled = false;
        }
        if (settled)
            note->remove();
    }
    // Named once: the note that named them is gone.
    if (!unsure.isEmpty()) {
        QStringList shown;
        for (const QString &path : std::as_const(unsure))
            shown << native(path);
        messageBox().show(
            QStringLiteral("Save To Phone / PC was cut off before it ended, and left a new file that it had not "
                           "finished. A file stands under that name now, but Dediredo Hoardlin cannot tell for sure "
                           "whether it is that unfinished file or a file made since, so it was left as it is:\n%1\n\n"
                           "Delete it yourself if it is not a file you want.")
                .arg(shown.join(QLatin1Char('\n'))),
            kStyleExclamation, kAppTitle);
    }
}

// Only a start that holds the guard looks at what earlier writes left:
// beside a copy of the program that runs without it, each leftover may be
// a save of that copy under way.
void recoverCutOffWrites()
{
    QSet<QString> asked;
    offerInterruptedSaves(&asked);
    offerCutOffExports(&asked);
}

// The view that saves to `file` (the amiibo list, a page's list or notes),
// where it is loaded: its place as the user knows it, and how kept text is
// shown in it again.
struct KeptTextView {
    QString place;
    std::function<void(const KeptText &kept)> show;
};

KeptTextView keptTextViewOf(const Frame &frame, const QString &file)
{
    if (AmiiboWindow *amiibo = frame.amiibo(); amiibo && file == QLatin1String("Amiibo.txt"))
        // Shown where it is seen: opening the window later would ask
        // whether to show the file over it.
        return {amiibo->windowTitle(), [amiibo](const KeptText &kept) {
                    amiibo->showKeptText(kept.text, kept.name, kept.shown);
                    amiibo->show();
                }};
    for (const WindowKind kind : {WindowKind::Consoles, WindowKind::Handhelds}) {
        PlatformWindow *window = frame.platformWindow(kind);
        if (!window)
            continue;
        for (PlatformPage *page : window->windowPages()->pages()) {
            if (const QString place = page->placeOf(file); !place.isEmpty())
                return {place, [page, file](const KeptText &kept) {
                            page->showKeptText(file, kept.text, kept.name, kept.shown);
                        }};
        }
    }
    return {};
}

// How many texts kept of one view a question names; it counts the rest.
constexpr qsizetype kKeptTextsNamed = 3;

// The words that name when a kept text was kept, and what it held.
QString keptWhen(const KeptText &kept)
{
    return QStringLiteral("as it stood on %1 at %2, with %3")
        .arg(kept.kept.toString(QStringLiteral("yyyy-MM-dd")), kept.kept.toString(QStringLiteral("HH:mm:ss")),
             linesText(encodeWindows1252(kept.text)));
}

// The question about the texts kept of one view (see offerKeptTexts).
QString keptTextsQuestion(const QString &place, const KeptOffer &offer, const ListNow &list)
{
    const KeptText &latest = offer.texts.constFirst();
    const QString &file = latest.view;
    const bool several = offer.texts.size() > 1;
    const std::optional<QString> &fileNow = list.text;
    const bool writtenSince = fileNow && WrittenSinceKept(latest, list.seen);
    QString text;
    if (!several) {
        text = QStringLiteral("Text you typed into %1 and did not save was kept. That text, %2, was kept in\n%3\n")
                   .arg(place, keptWhen(latest), native(latest.path));
    } else {
        // Named by the file alone: they stand in one folder.
        text = QStringLiteral("Text you typed into %1 and did not save was kept %2 times, each time as it stood "
                              "then, in\n%3\nthe latest first:\n")
                   .arg(place)
                   .arg(offer.texts.size())
                   .arg(native(QFileInfo(latest.path).path()));
        for (qsizetype i = 0; i < offer.texts.size() && i < kKeptTextsNamed; ++i)
            text += offer.texts[i].name + QStringLiteral(", ") + keptWhen(offer.texts[i]) + QLatin1Char('\n');
        if (offer.texts.size() > kKeptTextsNamed)
            text += QStringLiteral("%1and %2 more.\n").arg(QChar(0x2026)).arg(offer.texts.size() - kKeptTextsNamed);
    }
    if (fileNow)
        text += QStringLiteral("%1 now holds %2.").arg(file, linesText(encodeWindows1252(*fileNow)));
    else if (!list.missing)
        text += QStringLiteral("%1 cannot be read now.").arg(file);
    else
        text += QStringLiteral("%1 is not there now.").arg(file);
    const QString that = several ? QStringLiteral("the latest of them") : QStringLiteral("that text");
    const QString those = several ? QStringLiteral("they do not") : QStringLiteral("that text does not");
    if (writtenSince && !latest.shown)
        text += QStringLiteral(" What it held when %1 was kept is not known, so it may hold lines that %2.")
                    .arg(that, those);
    else if (writtenSince)
        text += QStringLiteral(" It was written after %1 was kept, so it may hold lines that %2.").arg(that, those);
    text += QStringLiteral("\n\n");
    // Named from the file as it is: the lines that a Yes brings back, and
    // those that what it shows lacks, which Save Changes would drop.
    const QString shown = several ? QStringLiteral("what Yes shows") : QStringLiteral("the kept text");
    if (fileNow || list.missing)
        text += LinesLackingText(several ? QStringLiteral("What Yes shows") : QStringLiteral("The kept text"),
                                 offer.brought, file);
    if (fileNow)
        text += LinesLackingText(file, offer.dropped, shown);
    QString yes = several ? QStringLiteral("Yes: show the latest of them in %1 again")
                          : QStringLiteral("Yes: show that text in %1 again");
    if (offer.added > 0)
        yes += QStringLiteral(", with the %1 added after its last line that earlier ones hold and neither it nor "
                              "%2 does,")
                   .arg(offer.added == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(offer.added),
                        file);
    yes += QStringLiteral(" not saved: only Save Changes puts it into %2");
    if (writtenSince && !latest.shown)
        yes += QStringLiteral(", and it asks first, as what %2 held then is not known");
    else if (writtenSince)
        yes += QStringLiteral(", and it asks first, as %2 was written since");
    yes += QStringLiteral(".");
    if (several && offer.added > 0)
        yes += QStringLiteral(" The earlier ones are deleted.");
    else if (several)
        yes += QStringLiteral(" The earlier ones are deleted: each line of theirs that %2 lacks, the latest holds "
                              "too.");
    text += yes.replace(QLatin1String("%2"), file).replace(QLatin1String("%1"), place) + QLatin1Char('\n');
    if (several)
        return text + QStringLiteral("No: delete the kept texts; %1 stays as it is.\n"
                                     "Cancel: leave them all as they are; you will be asked again at the next start.")
                          .arg(file);
    return text + QStringLiteral("No: delete the kept text; %1 stays as it is.\n"
                                 "Cancel: leave both as they are; you will be asked again at the next start.")
                      .arg(file);
}

// Offers back the text an earlier run kept of what was typed and not saved
// (a crash, a kill, a power cut, a log-out that let nothing be asked, a list
// that another program kept changing), once the loads have shown the files:
// one question for each view, its texts the latest first. Yes shows the
// latest again, not saved, with what only earlier ones hold after it; No
// deletes them; Cancel leaves them for the next start, which asks again in
// one question. A text that holds no line its file lacks goes without a
// question. A file written after the latest text was kept is told as such,
// and after Yes the view counts as showing the file as it was then: Save
// Changes asks before it writes over the newer file.
void offerKeptTexts(Frame &frame)
{
    QStringList unoffered;
    const QList<KeptText> found = FindKeptTexts(&unoffered);
    // What cannot be offered is named, all in one message, with what to do.
    if (!unoffered.isEmpty()) {
        QStringList paths;
        for (const QString &path : std::as_const(unoffered))
            paths << native(path);
        messageBox().show(
            QStringLiteral("Text you typed into Dediredo Hoardlin and did not save may be kept in\n%1\n\nIt cannot "
                           "be offered back: it is not a file of your own that only you may write, with no other "
                           "name, or it does not hold text as Dediredo Hoardlin keeps it. It was left as it is. "
                           "Open it with a text editor to see what it holds, copy what you need into your "
                           "list, and then delete it.")
                .arg(paths.join(QLatin1Char('\n'))),
            kStyleExclamation, kAppTitle);
    }
    // Each view's texts, the latest first; the views in the order of their
    // latest.
    QStringList files;
    QHash<QString, QList<KeptText>> ofFile;
    for (const KeptText &kept : found) {
        if (!ofFile.contains(kept.view))
            files << kept.view;
        ofFile[kept.view] << kept;
    }
    for (const QString &file : std::as_const(files)) {
        const KeptTextView view = keptTextViewOf(frame, file);
        if (view.place.isEmpty())
            continue;
        const ListNow list = ListAsItStands(dataFilePath(file));
        const std::optional<KeptOffer> offer =
            OfferKeptTextsDroppingThoseInFile(ofFile.value(file),
                                              list.missing ? std::optional<QString>(QString()) : list.text);
        if (!offer)
            continue;
        switch (messageBox().show(keptTextsQuestion(view.place, *offer, list), kStyleExclamationYesNoCancel,
                                  kAppTitle)) {
        case MessageAnswer::Yes: {
            KeptText shown = offer->texts.constFirst();
            shown.text = offer->shown;
            QString reason;
            if (!TakeKeptOffer(*offer, &reason))
                messageBox().show(
                    QStringLiteral("What is shown in %1 again could not be kept in place of the latest text kept of "
                                   "it, so the earlier ones were not deleted: the next start offers them again.\n\n%2")
                        .arg(view.place, reason),
                    kStyleExclamation, kAppTitle);
            view.show(shown);
            break;
        }
        case MessageAnswer::No:
            for (const KeptText &kept : offer->texts)
                DropKeptText(kept.name);
            break;
        default:
            break;
        }
    }
}

} // namespace

bool startProgram(InstanceLock &lock, Frame &frame)
{
    // A folder named in bytes that are not UTF-8 ends the start, whichever
    // folder of the program's it is: no other folder stands in for it.
    if (dataFolder().isEmpty() || !undecodableFolderReason().isEmpty()) {
        messageBox().show(QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\n") +
                              noHomeFolderReason(),
                          kStyleExclamation, kAppTitle);
        return false;
    }
    QString error;
    if (!makeDataFolder(&error)) {
        messageBox().show(QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\n") + error +
                              kProgramEnds,
                          kStyleExclamation, kAppTitle);
        return false;
    }
    const InstanceLock::Outcome guard = lock.tryLock();
    if (guard == InstanceLock::Outcome::HeldByAnother) {
        messageBox().show(QStringLiteral("Dediredo Hoardlin is already running with the collection in\n%1\n\n"
                                         "Use the window that is open. This copy ends without changing anything.")
                              .arg(native(dataFolder())),
                          kStyleExclamation, kAppTitle);
        return false;
    }
    if (!lock.movedAside().isEmpty())
        messageBox().show(QStringLiteral("A folder stood where Dediredo Hoardlin keeps its guard file:\n%1\n\nIt "
                                         "was renamed, with all it holds, to\n%2\nso that the guard file could be "
                                         "made. Nothing in it was changed; delete it once you no longer need it.")
                              .arg(native(lock.path()), native(lock.movedAside())),
                          kStyleExclamation, kAppTitle);
    if (guard == InstanceLock::Outcome::Held)
        recoverCutOffWrites();
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        messageBox().show(error + kProgramEnds, kStyleExclamation, kAppTitle);
        return false;
    }
    // Told once the program is sure to start, before anything else.
    if (guard == InstanceLock::Outcome::Failed)
        tellGuardFailed(lock);
    frame.start();
    // After the notes, which the loads read once they have returned; not
    // where another copy may be running, whose typing may be what is kept.
    if (guard == InstanceLock::Outcome::Held)
        QMetaObject::invokeMethod(&frame, [&frame] { offerKeptTexts(frame); }, Qt::QueuedConnection);
    return true;
}

} // namespace hoardlin
