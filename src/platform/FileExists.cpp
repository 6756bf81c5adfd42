#include "FileExists.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == EACCES || errno == EPERM;
    struct stat status {};
    const bool isFile = ::fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
    ::close(descriptor);
    return isFile;
}

} // namespace quill
