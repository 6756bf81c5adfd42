#pragma once

#include <QByteArray>
#include <QString>

namespace quill {

// True when the path names something that is there and is not a folder, or something the
// file system will not show (a folder on the way refuses access). A missing file or folder, or
// a path that names a folder, gives false. Asks the file system only: it never opens what it
// checks, so a FIFO or a device cannot make it wait. Never reports anything.
bool FileExists(const QString &path);

// Up to the first size bytes of an ordinary file (a symbolic link is followed); nothing for a
// missing file, a folder, a FIFO or a device, or a file that cannot be read. Never waits.
QByteArray fileHead(const QString &path, int size);

// Whether the two paths name the same file (the same device and inode), whatever names or
// links lead to it; false when either is not there.
bool isSameFile(const QString &first, const QString &second);

} // namespace quill
