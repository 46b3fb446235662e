#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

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

// For the start of main(), once HOME is settled and before anything else
// (the window system, its plugins, the media back end) has read the
// environment, made or loaded a thing: where root started the program,
// whether every folder it would use is root's alone: the home; the data,
// state, cache and config homes (an XDG_ variable that is no absolute path
// counts as unset, as it is for the libraries once keepRootsEnvironment()
// took it away); the program's data and state folders and what stands in
// them; what stands in the data, cache and config homes, ~/.icons and
// ~/.themes, which the libraries beneath read (as deep as notRootsAlone
// looks into a folder); every folder and link on the way (see
// notRootsAlone). Empty where
// the program goes on (root's alone, or not root); else what to tell in the
// terminal before it ends (see rootsRefusal).
QString whyRootMayNotGoOn();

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

// Makes the data folder where it is missing (say, deleted while the program
// runs), with any missing folder on the way, as walkFolderMade() does, so
// that a file in it can be written. False, with a message naming the
// folder and the system's reason in *error, when it cannot be made or opened.
bool makeDataFolder(QString *error);

// First start: makes the data folder and every listed file that is missing, as
// an empty file made as makeFileForFolder() makes it: the user's alone (0600)
// in a folder of their own, and never open to anyone before it has its
// folder's defaults. Files that exist are never touched, nor one
// that another start makes meanwhile. Returns false (with a message naming
// the path in *error) when the folder or a file cannot be made.
bool ensureDataFiles(const QStringList &fileNames, QString *error);

} // namespace hoardlin
