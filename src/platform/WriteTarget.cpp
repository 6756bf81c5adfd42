#include "WriteTarget.h"

#include "FileExists.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace quill {

namespace {

constexpr char SqliteHead[] = "SQLite format 3"; // and a zero byte, which the comparison takes too

bool isSqliteHead(const QByteArray &head)
{
    return head.startsWith(QByteArray(SqliteHead, sizeof SqliteHead));
}

// A rollback journal or a write-ahead log: changes of a book that may not be in it yet, which
// the book needs after a crash.
bool isSqliteJournalHead(const QByteArray &head)
{
    return head.startsWith(QByteArray("\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8))
           || head.startsWith(QByteArray("\x37\x7F\x06\x82", 4)) || head.startsWith(QByteArray("\x37\x7F\x06\x83", 4));
}

} // namespace

bool isAccessDatabaseHead(const QByteArray &head)
{
    const QByteArray name = head.mid(4, 15);
    return name == "Standard Jet DB" || name == "Standard ACE DB";
}

std::optional<QString> refusedWriteTarget(const QString &path, const QString &openBook)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString chooseAnother = QStringLiteral(" Choose another file.");
    struct stat target {};
    // Nothing there, or a path the file system will not follow: the writing says what fails.
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return std::nullopt;
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("%1 is a folder, not a file.").arg(shown) + chooseAnother;
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("%1 is not an ordinary file but a device, a FIFO or a socket.").arg(shown)
               + chooseAnother;
    if (!openBook.isEmpty() && isSameFile(openBook, path))
        return QStringLiteral("%1 is the book file that is open, and Quillmere never writes over a book.").arg(shown)
               + chooseAnother;
    if (target.st_size == 0)
        return std::nullopt;
    const QByteArray head = fileHead(path, 19);
    if (head.isEmpty())
        return QStringLiteral("%1 cannot be read, so Quillmere cannot make sure that it is no book file.").arg(shown)
               + chooseAnother;
    if (isSqliteHead(head) || isAccessDatabaseHead(head))
        return QStringLiteral("%1 is a book file, and Quillmere never writes over a book.").arg(shown) + chooseAnother;
    if (isSqliteJournalHead(head))
        return QStringLiteral("%1 is the journal of a book file, and Quillmere never writes over a book.").arg(shown)
               + chooseAnother;
    return std::nullopt;
}

} // namespace quill
