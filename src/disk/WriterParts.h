#pragma once

// The writer's parts, for the writer's own files alone (see Writer.h for
// what it does): what a write looks at (WriterLooks.cpp), the new file and
// its states (NewFile, WorkingFile.cpp), the gate every leftover is removed
// through (LeftoverGate.cpp), a write in place, under a lease where the file
// has a second name (InPlace.cpp), and a new file's naming, by a swap of
// names or a move aside (Naming.cpp); Writer.cpp holds the calls the other
// layers make, and decides once which way a write goes.
#include <cerrno>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Writer.h"

namespace hoardlin::writing {

// -- What a write looks at (WriterLooks.cpp)

// Runs a test's step, where one is set.
void step(StepCall call);
// The test's step right before new bytes take a file's place.
void beforeReplacing();
bool sameFile(const struct stat &one, const struct stat &other);
// Whether two looks at one open file saw it unchanged: no write, no change of
// its status, between them.
bool untouchedBetween(const struct stat &before, const struct stat &now);

// Whether a file holds what a decision was made on (`decidedOn`), told one
// way for each thing known of it:
//
// - mayHoldDecided, a look alone (`first`, the file held at the write's
//   walk): false only where the look tells that it does not (a file where
//   none was, another size);
// - holdsDecided, bytes just read from it (`info` what it was then);
// - holdsDecided, the file open as `handle`: the look tells where it can
//   (the stamp settled, so that any write since it was taken moved the
//   file's times, and the file where and as stamped; or, where a swap of
//   names has just moved its status time, `beforeSwap`, what it was right
//   before the swap: it was where and as stamped then, and is still that
//   file, with its size and its last write as then); otherwise its bytes
//   tell, read and digested piece by piece. Nothing may have been written
//   into it while it was looked at; *looked gets it as it was then.
bool mayHoldDecided(const struct stat &first, const FileStamp &decidedOn);
bool holdsDecided(const QByteArray &bytes, const struct stat &info, const FileStamp &decidedOn);
bool holdsDecided(int handle, const FileStamp &decidedOn, const struct stat *beforeSwap, struct stat *looked);
// Whether the file open as `handle` is as it was at a look (`looked`).
bool stillAsLooked(int handle, const struct stat &looked);
// The system's words for an error.
QString systemError(int code = errno);

// -- The writer's calls (Writer.cpp)

// Whether the running user may write the file (`name` in `folder`, as
// `info` describes it); where not, why in *reason. The super-user may write
// any file, but one that nobody may write (no write bit at all) was made
// read-only on purpose and is left alone.
bool mayWrite(int folder, const QByteArray &name, const struct stat &info, QString *reason);

// -- The new file and its states (WorkingFile.cpp)

// What a new file bears while it stands under its working name: that name,
// so that a start tells it from a file a swap put there.
extern const QByteArray kUnnamedMark;
// What a new version kept beside its list bears in its place (see
// keptBeside): that name too.
extern const QByteArray kKeptBesideMark;

// Gives a file the write makes where no file stood all that the rule says.
bool giveAsTheRuleSays(int handle, int folder, const NewFileRule &rule, QString *reason);
// The stamp of a new file renamed into place, with its times, as long as
// nobody has put another file in its place since.
FileStamp stampOfRenamed(int folder, const QByteArray &name, const QByteArray &bytes, const struct stat &made);
// A working name of `name` under which nothing stands now (the rename to it
// replaces nothing all the same).
QByteArray freeWorkingName(int folder, const QByteArray &name);
// Where a witness is given: tells it each working name before the file is
// made under it, as long as nothing stands under that name (so that what it
// notes is never a file that stood there before).
std::function<bool(const QByteArray &)> witnessedName(int folder, const WriteTarget &target, WriteWitness *witness);

// The new file of a write through a new file, from its making to its
// naming or its removal: its one owner. Its states, what stands under its
// working name in each, and the ways out of each:
//
//   state   under the working name                      ways out
//   None    nothing of the write's                      make: Made; where it fails, None
//                                                       (nothing made) or Made (made, not
//                                                       given all it is to have), with why
//   Made    the new file, locked, maybe not yet given   fill: Filled (else still Made, with
//           all it is to have; once given, marked as    why); rollBack: Gone
//           unnamed; maybe part-filled
//   Filled  the new file, whole and synced              commit (it took the name): Named;
//                                                       passed (a step of its naming swapped
//                                                       or moved it, so that what stands
//                                                       under the working name, or under a
//                                                       working name of its own, is the
//                                                       gate's from then on, or it holds the
//                                                       name): Gone; keep (it stays under
//                                                       its working name, marked as kept
//                                                       beside, not as unnamed): Gone;
//                                                       rollBack: Gone
//   Named   nothing: it holds the file's name           -
//   Gone    nothing of it, or what the gate kept        -
//
// Every way out that does not name it is the roll-back, which the
// destructor takes where nothing else did: what stands under the working
// name goes through the gate (see removeLeftover), as the bytes it was given,
// or any start of them, and nothing else; so nothing else under that name is
// ever removed unread.
class NewFile {
public:
    enum class State { None, Made, Filled, Named, Gone };

    NewFile(const WriteTarget &target, const QByteArray &bytes)
        : m_target(target)
        , m_bytes(bytes)
    {
    }
    ~NewFile() { rollBack(); }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // None to Made: made beside the file's name, the running user's alone
    // until it is given all it is to have (inherited from `old` where there
    // is one, unless the rule gives it another file's rights), unless it is
    // to have the umask's mode anyway. False, with why in *reason: not made
    // (None), or made and not given all (Made, to be rolled back).
    bool make(const HeldFile *old, const WriteWay &way, QString *reason)
    {
        const NewFileRule &rule = way.rule;
        // Opened for what a handle that opens nothing cannot do: syncing it.
        m_folder = openFolderToRead(m_target.file.folder.get());
        if (m_folder.isOpen())
            m_handle = makeWorkingFile(m_folder.get(), {}, !old && rule.kind == NewFileRule::Umask ? 0666 : 0600,
                                       &m_working, m_target.file.name,
                                       witnessedName(m_folder.get(), m_target, way.witness));
        if (!m_handle.isOpen()) {
            *reason = systemError();
            return false;
        }
        m_state = State::Made;
        struct stat madeFile {};
        if (way.witness && ::fstat(m_handle.get(), &madeFile) == 0)
            way.witness->made(numberOf(madeFile));
        const bool given = old && rule.kind != NewFileRule::Like
            ? inheritFrom(m_handle.get(), *old, reason)
            : giveAsTheRuleSays(m_handle.get(), m_folder.get(), rule, reason);
        // (Where the file system keeps no such mark, a start goes by what it
        // holds.)
        if (given)
            setAttribute(m_handle.get(), kUnnamedMark, m_working);
        return given;
    }

    // Made to Filled: the bytes written and synced. False, with why in
    // *reason (still Made).
    bool fill(QString *reason)
    {
        if (!writeFully(m_handle.get(), m_bytes, reason) || syncData(m_handle.get()) != 0 ||
            ::fstat(m_handle.get(), &m_made) != 0) {
            if (reason->isEmpty())
                *reason = systemError();
            return false;
        }
        m_state = State::Filled;
        return true;
    }

    // Filled to Named, once it took the file's name: it is no unnamed new
    // file any more; the folder is synced (where it could not be, *unsynced
    // says why).
    void commit(FileStamp *written, QString *unsynced)
    {
        m_state = State::Named;
        removeAttribute(m_handle.get(), kUnnamedMark);
        if (written)
            *written = stampOfRenamed(m_folder.get(), m_target.file.name, m_bytes, m_made);
        folderSynced(m_folder.get(), unsynced);
    }

    // Filled to Gone: a step of the naming put what stands under the
    // working name through the gate itself (it may not be this file).
    void passed() { m_state = State::Gone; }

    // Filled to Gone: it stays under its working name, kept beside the
    // file, bearing `mark` (its working name) in place of the unnamed one.
    void keep(const QByteArray &mark)
    {
        m_state = State::Gone;
        setAttribute(m_handle.get(), mark, m_working);
        removeAttribute(m_handle.get(), kUnnamedMark);
    }

    // Made or Filled to Gone: the file goes through the gate as the bytes it
    // was given, or any start of them.
    void rollBack()
    {
        if (m_state != State::Made && m_state != State::Filled)
            return;
        OwnContent own;
        own.bytes = &m_bytes;
        own.orPart = true;
        own.known = m_state == State::Filled ? &m_made : nullptr;
        m_state = State::Gone;
        removeLeftover(m_folder.get(), m_working, m_target.file.name, {}, own, false);
    }

    int folder() const { return m_folder.get(); }
    const QByteArray &working() const { return m_working; }
    const QByteArray &bytes() const { return m_bytes; }
    // The new file as it stood once filled.
    const struct stat &made() const { return m_made; }

private:
    const WriteTarget &m_target;
    const QByteArray &m_bytes;
    State m_state = State::None;
    FileHandle m_folder;
    FileHandle m_handle;
    QByteArray m_working;
    struct stat m_made {};
};

// -- The gate (LeftoverGate.cpp)

// Passes the new versions that earlier writes kept beside the list named
// `listName` in `folder` (see keptBeside), all but `kept`, through the gate:
// each goes only where every entry of it stands in `kept` (the version kept
// now), or, without one, in the list; so no more than one stays.
void dropEarlierKeptBeside(int folder, const QByteArray &listName, const QByteArray &kept, const WriteWay &way);

// -- A write in place (InPlace.cpp)

// Writes in place, where the way allows.
WriteOver writeInPlace(const WriteTarget &target, const HeldFile &old, const QByteArray &bytes, const WriteWay &way,
                       QString *reason, FileStamp *written);

// -- A new file's naming (Naming.cpp)

// How a replacement through a new file ended.
enum class Replaced {
    Done,      // the new file has the file's name
    Refused,   // nothing written: the file cannot be replaced by a new one (why in the reason), and is to be
               // written in place, as the call site chooses
    Failed,    // nothing written (why in the reason; what stays beside the file is named there)
    Changed,   // nothing written: the file holds something else than was decided on
    TakenBack, // as Changed, but the new file stood under the name for a moment
};

// A new file beside the file's name (under its working name), given all it
// is to have, filled and synced, then named: in place of the old file
// (`old`, as the write's walk held it), where there is one, else never in
// place of anything; with the way's decidedOn, only as long as the old file
// still holds what the decision was made on (see nameOverDecided). Then the
// folder is synced (where it could not be, *unsynced says why).
Replaced replaceThroughNewFile(const WriteTarget &target, const QByteArray &bytes, const HeldFile *old,
                               const WriteWay &way, QString *reason, QString *unsynced, FileStamp *written);

} // namespace hoardlin::writing
