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
// if another program writes to the book meanwhile, into a new file in the folder named after
// the book and the time: NAME-backup-yyyyMMdd-HHmmss.mdb, with -2, -3 ... before the ".mdb"
// for further copies in the same second. Never replaces an earlier copy, and only reads the
// book. Then removes that book's oldest copies beyond KeptBookBackups, never the one just
// made; files in the folder under any other name are left alone.
BookBackup backUpBook(const QString &bookPath, const QString &folder,
                      const QDateTime &when = QDateTime::currentDateTime());

// The file names of the book's copies in the folder, oldest first.
QStringList bookBackups(const QString &bookPath, const QString &folder);

} // namespace quill
