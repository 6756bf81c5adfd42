/*
 * Answers questions about paths from stat alone, or in fileHead with one non-blocking read-only
 * open, so that a FIFO or a device never makes the program wait.
 */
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
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == EACCES || errno == EPERM;
    return !S_ISDIR(status.st_mode);
}

QByteArray fileHead(const QString &path, int size)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    // O_NONBLOCK: should the path be swapped for a FIFO since, the open does not wait for it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray head;
    // Checked again on the open descriptor, since what the path names may have changed between
    // stat and open.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        head.resize(size);
        qsizetype filled = 0;
        // A read may bring fewer bytes than asked, so it is repeated until size bytes are in, the
        // end of the file (0) or an error. The buffer is then cut to what arrived.
        while (filled < size) {
            const ssize_t got = ::read(descriptor, head.data() + filled, size_t(size - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        head.truncate(filled);
    }
    ::close(descriptor);
    return head;
}

bool isSameFile(const QString &first, const QString &second)
{
    struct stat one {}, other {};
    return ::stat(QFile::encodeName(first).constData(), &one) == 0
           && ::stat(QFile::encodeName(second).constData(), &other) == 0 && one.st_dev == other.st_dev
           && one.st_ino == other.st_ino;
}

} // namespace quill
