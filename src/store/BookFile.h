#pragma once

#include "Criteria.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace quill {

// One row of tblMain, in memory.
struct Section {
    int ID = 0;
    std::optional<int> page;
    std::optional<QString> roman;
    std::optional<QString> body;
    std::optional<QString> note;
};

// A note kept in memory because the book file would not take it.
struct UnsavedNote {
    int ID = 0;
    std::optional<QString> roman;
    std::optional<int> page;
    std::optional<QString> note;
};

// Three-valued truth of a condition on one row: a comparison with Null is Null.
enum class Truth : unsigned char { False, True, Null };

// An opened book file: the SQLite connection, the sections in ID order, and the division titles
// that came with them. Every binding on the same file shares one BookFile, so a note written
// through one binding is read through all of them.
class BookFile {
public:
    // Raises StoreError, in the reader's words, for a file that is missing, in another format,
    // corrupt, or without tblMain.
    static std::shared_ptr<BookFile> open(const QString &path);
    ~BookFile();
    BookFile(const BookFile &) = delete;
    BookFile &operator=(const BookFile &) = delete;

    const QString &path() const { return filePath; }
    const std::vector<Section> &sections() const { return rows; }
    const QStringList &sectionTitles() const { return titles; }
    QVariant value(int row, Field field) const;

    // Truth of the condition for each of the given table rows (ascending): out[i] for rows[i].
    // AND and OR look at their right side only on the rows their left side leaves open.
    void evaluate(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    // The table rows, ascending, where an equality on the ID, the page or the division title
    // holds, found without a scan; nothing for any other condition.
    std::optional<std::vector<int>> lookUp(const Condition &condition) const;
    // The nearest table row from `from` on (or back from it) where the condition holds; -1 for none.
    int nearestRow(const Condition &condition, int from, bool forward) const;

    // Takes a row's note into memory and writes it to the file in its own transaction, after
    // the notes still waiting from earlier failed writes, oldest first. A note the file would
    // not take waits for the next write; the reason, in the reader's words, is returned while
    // any note waits.
    std::optional<QString> writeNote(int row, const std::optional<QString> &note);
    std::optional<QString> writeWaitingNotes();
    std::vector<UnsavedNote> unsavedNotes() const;
    // Why notes cannot be written to the file as it was opened; nothing when they can.
    std::optional<QString> readOnlyReason() const { return openedReadOnly; }

private:
    explicit BookFile(const QString &path);
    void load();

    // All rows' folded text of one field, each row followed by a NUL, so that one byte search
    // over the whole column finds the candidate rows of a LIKE.
    struct FoldedColumn {
        std::string text;
        std::vector<size_t> start; // start of each row; one extra entry for the end
        std::vector<bool> isNull;
    };
    const FoldedColumn &folded(Field field) const;
    // Rows by the folded text of one column, for equality look-ups: open addressing over the
    // first row of each text, and the later rows with the same text chained after it.
    struct TextIndex {
        std::vector<int> firstRows; // first row of a text, or -1
        std::vector<int> nextSame; // the next row with the same text, or -1
    };
    void buildIndex(const FoldedColumn &column, TextIndex &index) const;
    std::vector<int> rowsWithText(Field field, std::string_view text) const;
    int nextLikeRow(const Condition &condition, int from) const;
    FoldedColumn fold(Field field) const;
    void evaluateCompare(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    void evaluateLike(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    std::optional<QString> writeToFile(int row);

    QString filePath;
    sqlite3 *db = nullptr;
    std::vector<Section> rows;
    QStringList titles;
    // The body text is folded by a helper thread as the book opens, and waited for by the first
    // find or query that needs it; the other columns are folded at the first comparison on them.
    mutable std::future<FoldedColumn> foldingBody;
    mutable FoldedColumn foldedRoman, foldedBody, foldedNote;
    mutable FoldedColumn foldedID, foldedPage;
    mutable bool notesFolded = false; // a note write makes the note column stale
    mutable TextIndex pageIndex, romanIndex; // made at the first look-up on them
    std::vector<int> waitingRows;      // rows whose note the file has not taken, oldest first
    std::optional<QString> openedReadOnly;
    std::pair<quint64, quint64> openedIdentity; // device and inode of the file as opened
};

} // namespace quill
