#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace hoardlin {

// The folder number every caller passes: the user's application-data folder.
inline constexpr int kAppDataFolder = 26;

// The user's home folder, without a final "/": $HOME where it is an absolute
// path, else the one the system's user database names (absolute too); empty
// where neither is known, or where the one named is not valid UTF-8. No
// folder is ever made from a relative path.
QString homeFolder();

// Puts the home folder the program uses into HOME where HOME is not an
// absolute path (or takes HOME away where there is none), so that the
// libraries beneath it (the media back end's cache, say), which make folders
// under HOME too, make none relative to the working folder. For the start of
// main(), before any library has looked at HOME.
void settleHomeVariable();

// For the start of main(), once HOME is settled and before anything else:
// where root started the program with a home, data home or state home of
// another user's, the program becomes that user for good (see
// actAsTheFoldersOwner), so that all it makes there, and what the libraries
// beneath it make (~/.cache, ~/.config), is theirs. Empty where the program
// goes on; else what to tell in the terminal before it ends, having made
// nothing (the folders belong to several users, or the switch failed).
QString actAsTheOwnerOfTheUsersFolders();

// Why no folder of the program's could be found, where homeFolder() (or the
// data or state folder) is empty: a folder named in bytes that are not UTF-8
// (see undecodableFolderReason()), else no home folder known.
QString noHomeFolderReason();

// Where HOME (or, without it, the user database), XDG_DATA_HOME or
// XDG_STATE_HOME names a folder in bytes that are not valid UTF-8: which one,
// the name as given, and that the program makes and uses no folder in its
// place. The program names files in UTF-8, and such a name would come out as
// another folder's. Empty where every name it uses is UTF-8.
QString undecodableFolderReason();

// The user's data folder, with exactly one trailing "/": $XDG_DATA_HOME where
// it is an absolute path, else ~/.local/share; empty where the home folder is
// not known, or where the folder's name is not valid UTF-8. Any folder number
// gives the same folder here.
QString GetSpecialFolderA(int folderNumber);

// The program's own folder inside it: GetSpecialFolderA(26) +
// "DediredoHoardlin/" (empty where that is).
QString dataFolder();

// The data folder's counterpart for what the program keeps for itself, not
// for the user to move around: "DediredoHoardlin/" under $XDG_STATE_HOME
// (an absolute path), else under ~/.local/state; with one trailing "/";
// empty where the home folder is not known, or where the folder's name is
// not valid UTF-8.
QString stateFolder();

// Full path of a file in the data folder. The name is a fixed file name of the
// program (never user text).
QString dataFilePath(const QString &fileName);

// Opens a folder (an absolute path), making it and every missing folder on
// the way for the user alone: 0700 whatever the umask, as the XDG base
// directory rule asks, each on the disk in its parent before anything is made
// in it. Folders that exist keep their mode; links on the way are followed,
// but a folder just made is held without following one (whatever was swapped
// into its place is not given anything). Where root makes them in a folder
// of another user (a home, say, with HOME kept by sudo), each belongs to the
// owner of the nearest folder that exists, with that user's own group (or
// the group that folder hands its new folders), before anything goes into
// it, as a start of theirs would have made it. A handle for the *at calls
// (O_PATH), or -1 with errno set and, in *failedAt, the folder that could not
// be made, opened or put on the disk.
int openFolderMadePrivate(const QString &folder, QString *failedAt = nullptr);

// What openFolderMadePrivate would find on the way to a folder before it
// makes any: the nearest folder there that exists (the folder itself where
// it does), looked at as the making goes (links followed), and to whom the
// folders it would make would belong. Nothing where none can be looked at.
struct NearestFolder {
    QString path;
    struct stat info {};
    bool itself = false;       // the folder exists: nothing would be made
    bool parent = false;       // it is the folder's parent: only the folder would be made
    uid_t madeFor = uid_t(-1); // the owner of what would be made
};
std::optional<NearestFolder> nearestFolderOnTheWay(const QString &folder);

// Puts a folder's entries (a name just made, renamed or removed) on the disk
// through a handle open for reading: every folder sync of the program goes
// through this call (fsync), which tests replace to make it fail; nullptr
// restores the real one.
using FolderSyncCall = int (*)(int handle);
int syncFolderEntries(int handle);

// Gives a whole file made under a working name in a folder (a handle for the
// *at calls) its name, never in place of anything that stands under that
// name: false with EEXIST where something does. On a file system that
// cannot be asked to keep a name, through a second name; on one that keeps
// no second names either (FAT), the name is looked at first.
bool renamedReplacingNothing(int folder, const QByteArray &working, const QByteArray &name);
void SetFolderSyncCallForTesting(FolderSyncCall call);

// Gives a file that the program has just made (open as handle) to whoever
// its folder serves: the folder's group, and the folder's owner where root
// made it in another user's folder; readable and writable by that group
// where the group may write in the folder (a folder several users share),
// else by the owner alone (0600), whatever the umask. What the system
// refuses (a group the user is no member of) is left as it was, and a group
// the file could not be given gets nothing.
void giveAsTheFolderServes(int handle, const struct stat &folder);

// Makes the file `name` in an open folder (a handle; `folderInfo` what it
// is) so that no one can open it before it has all that
// giveAsTheFolderServes gives it: it is made with no name (or, where the
// file system cannot do that, under a working name, see below), given its
// owner, group and mode, filled by `fill` where one is given (false, with
// errno set, fails the making), and only then put under `name`, never in
// place of anything that stands there. The file, open for reading and
// writing; or -1 with errno set: EEXIST where something stands under the
// name (made by someone else meanwhile: open theirs). Nothing of a file that
// failed stays.
int makeFileAsTheFolderServes(int folder, const struct stat &folderInfo, const QByteArray &name,
                              const std::function<bool(int handle)> &fill = {});

// Makes such a file under a working name of its own, "." and the name,
// ".making-" and six letters or digits, which no one else opens (it has no
// permission bits at all until it is given its own), for a caller that puts
// it in place itself; *working gets the working name.
int makeWorkingFileAsTheFolderServes(int folder, const struct stat &folderInfo, const QByteArray &name,
                                     QByteArray *working, const std::function<bool(int handle)> &fill = {});

// Every name in an open folder (a handle for the *at calls), read through a
// handle of its own, so that reading the entries moves no one else's; none
// where the folder cannot be read.
QList<QByteArray> namesInFolder(int folder);

// A call made once a file that makeFileAsTheFolderServes (or the working
// file maker) makes has its owner, group, mode and content, before it gets
// its name, which tests set to widen that moment; it gets the name the file
// is to have. nullptr takes it away.
using BeforeNamingCall = void (*)(const QByteArray &name);
void SetBeforeNamingCallForTesting(BeforeNamingCall call);

// Makes the data folder where it is missing (say, deleted while the program
// runs), with any missing folder on the way, as openFolderMadePrivate() does,
// so that a file in it can be written. False, with a message naming the
// folder and the system's reason in *error, when it cannot be made or opened.
bool makeDataFolder(QString *error);

// First start: makes the data folder and every listed file that is missing, as
// an empty file made as makeFileAsTheFolderServes() makes it: the user's
// alone (0600) in a folder of their own, and never open to anyone before it
// is given as its folder serves. Files that exist are never touched, nor one
// that another start makes meanwhile. Returns false (with a message naming
// the path in *error) when the folder or a file cannot be made.
bool ensureDataFiles(const QStringList &fileNames, QString *error);

} // namespace hoardlin
