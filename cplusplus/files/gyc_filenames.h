#pragma once

#include <QByteArray>
#include <QString>

// File names as the file system holds them: bytes, not always UTF-8 (a name
// written on a USB stick elsewhere may be Latin-1). Qt spells every name in
// UTF-8 whatever the locale (QFile::decodeName/encodeName), so a name that
// is no UTF-8 does not come back from its QString: such a file is reached
// through a symbolic link of a name Qt can spell, in the cache folder's
// "names" folder (removed with the other temporary folders).
namespace GYCFileNames {

// Whether Qt's QString of path names the same bytes again.
bool isSpelled(const QByteArray &path);

// A name for showing: the UTF-8 parts of bytes as they are, every other
// byte as the Latin-1 character of that value.
QString readable(const QByteArray &bytes);

// text for a title or a notice: every control character (C0, DEL, C1) in
// it, which would move or hide what follows, given as U+FFFD
QString withoutControls(const QString &text);

// A path Qt opens for the file at path (absolute): the path itself when Qt
// can spell it, else a symbolic link to it (under the shown name of its
// file, in a folder of its own). Without a link (the cache folder cannot
// be written), Qt's spelling of it, which names no file.
QString openable(const QByteArray &path);

// The folder of the links, below the cache folder cacheDir.
QString linkFolder(const QString &cacheDir);

} // namespace GYCFileNames
