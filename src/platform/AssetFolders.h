#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "disk/PathWalk.h"

namespace hoardlin {

// The largest picture the program reads, far above any real box art: a larger
// file is not read, and shows as a picture that cannot be loaded.
inline constexpr qint64 kLargestPictureRead = 16 * 1024 * 1024;

// Where the program looks for its pictures and music, first to last, each
// with the same layout ("Box-Art/<platform>/...", "8-Bit-Music/...",
// "Images/..."):
//   1. "hoardlin" in the user's data home: XDG_DATA_HOME when it is an
//      absolute path, else "<home>/.local/share" (no such folder where the
//      home folder is not known, see homeFolder());
//   2. "hoardlin" in each folder of XDG_DATA_DIRS, in its order, the ones
//      that are not absolute paths passed over; "/usr/local/share" and
//      "/usr/share" when the variable is not set or empty;
//   3. the installation folder (installFolder()).
// A folder named twice is kept at its first place. Whether the folders exist
// is not looked at. No trailing separator.
QStringList assetFolders();

// The file that a name under the asset folders stands for ("Box-Art/NES/
// 1942.png", "8-Bit-Music/Super_Mario_Bros.mp3"): the name in the first
// folder that has it, under the exact name or, where that is not there, under
// the first name in the folder that differs from it only in case (each part
// of the name matched on its own, so that "nes/" finds "NES/"). The first
// folder that has the file in any case wins: an exact name in a later folder
// does not. Whether the file can be read is not looked at. Where no folder has
// it, the exact name under the installation folder, so that whoever opens it
// names the file the program looked for.
QString findAsset(const QString &name);

// A file opened to be read: the handle (read-only), its size when opened, and
// the path as walked, with no link in it.
struct OpenedAsset {
    FileHandle handle;
    qint64 size = 0;
    QString path;
};

// Opens the file at path for reading, trusting it no more than any file that
// another user could have put there: the path is walked part by part
// (walkPath), so that a link another user made in a folder where every user
// may put files is not followed; the file must be a regular one, which is
// known before it is opened, and it is opened without following a link or
// waiting on a pipe. Nothing, with why in *reason, otherwise.
std::optional<OpenedAsset> openAsset(const QString &path, QString *reason);

// Reads the file at path whole, opened as openAsset opens it, as long as it
// holds no more than `largest` bytes. Nothing, with why in *reason,
// otherwise (a file above the bound is not read at all).
std::optional<QByteArray> readAsset(const QString &path, qint64 largest, QString *reason);

} // namespace hoardlin
