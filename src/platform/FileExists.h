#pragma once

#include <QString>

namespace quill {

// True when the path names a file that can be opened for reading, or one that is there but
// refuses access (locked by another program). A missing file or folder, or a path that names
// a folder, gives false. Never reports anything.
bool FileExists(const QString &path);

} // namespace quill
