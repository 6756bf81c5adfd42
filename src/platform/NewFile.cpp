/*
 * Creates a file under the first free numbered name and writes the bytes to it whole. A failure
 * comes back as strerror's text with the path, not as an exception.
 */
#include "NewFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quill {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeWhole(int descriptor, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t now = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (now < 0 && errno == EINTR)
            continue;
        // A write of 0 with bytes left is taken as a full disk, so errno gives a reason. The fsync
        // at the end makes the data reach the disk before success is reported.
        if (now == 0)
            errno = ENOSPC;
        if (now <= 0)
            return false;
        written += now;
    }
    return ::fsync(descriptor) == 0;
}

} // namespace

NewFile writeNewFile(const std::function<QString(int number)> &numberedName, const QByteArray &bytes)
{
    for (int number = 1;; ++number) {
        const QString path = numberedName(number);
        const QByteArray name = QFile::encodeName(path);
        // The name is taken by creating the file, never by looking first.
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A taken name moves on to the next number: with files 1 and 2 there, number 3 is created.
        // Any other error stops at once with that path.
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return {path, systemReason(errno)};
        const bool written = writeWhole(descriptor, bytes);
        // Kept before close, which may overwrite errno.
        const int writeError = errno;
        if (::close(descriptor) != 0 || !written) {
            // Part of the bytes would pass for all of them.
            const int error = written ? errno : writeError;
            ::unlink(name.constData());
            return {path, systemReason(error)};
        }
        return {path, std::nullopt};
    }
}

} // namespace quill
