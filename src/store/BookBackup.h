#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

// The user's data folder for the program, where it keeps its copies of book files.
QString bookBackupFolder();

// How many copies of one book are kept; the oldest go first.
constexpr int KeptBookBackups = 10;

struct BookBackup {
    QString path;                   // the copy made; empty when none was
    std::optional<QString> problem; // why no copy could be made, in the reader's words
};

// Copies the book file with SQLite's online backup, so the copy is whole and consistent even
// if another program writes to the book meanwhile, into a new file in the folder:
// NAME-backup-KEY-NUMBER-yyyyMMdd-HHmmss.mdb, where KEY tells the book's folder from that of
// any other book of the same name, and NUMBER counts the book's copies on from the last one
// there. The copy keeps the book's path in a table of its own (tblBackupOf). Never replaces a
// file, and only reads the book.
//
// Then removes the book's oldest copies beyond KeptBookBackups, oldest by their numbers, never
// by the clock, and never the one just made. A copy is the book's own only when the path kept
// in it is the book's: a copy of another book, one that cannot be read, or one made before
// copies kept the path, is left alone whatever its name. A temporary file that a copy of any
// book left in the folder when its program was stopped part way is removed too; files under
// any other name are never touched.
BookBackup backUpBook(const QString &bookPath, const QString &folder,
                      const QDateTime &when = QDateTime::currentDateTime());

// The file names of the book's own copies in the folder, oldest first.
QStringList bookBackups(const QString &bookPath, const QString &folder);

} // namespace quill
