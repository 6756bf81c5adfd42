#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// One row of tblMain.
struct Section {
    int ID = 0;
    std::optional<int> page;
    std::optional<QString> roman;
    std::optional<QString> body;
    std::optional<QString> note;
};

// One text field of every row, back to back with a NUL after each, so that one byte search
// over the whole column finds the candidate rows of a LIKE.
struct TextColumn {
    std::string text;
    std::vector<size_t> start; // start of each row; one extra entry for the end
    std::vector<bool> isNull;
    TextColumn() : start{0} {}
    std::string_view at(size_t row) const { return {text.data() + start[row], start[row + 1] - start[row] - 1}; }
    std::optional<QString> string(size_t row) const;
    void append(std::optional<std::string_view> value);
};

// The book's text as one state of its file: the sections in ID order, the division titles, and
// the notes the file held then, by section ID. Never changed once made, so that the thread that
// read it can hand it over whole and any number of readers can share it.
//
// The body is held once, folded for finding: where folding only made capitals small, a bit for
// each byte tells which were capitals; any other body keeps its text as written beside it. For
// each block of rows, a bit for each hash of three bytes that a body in it holds lets a search
// for a word pass over the blocks that cannot hold it.
class BookText {
public:
    static constexpr size_t RowsPerBlock = 64;
    // Rows are numbered in 16 bits where the text is searched: every ID has a row of its own.
    static constexpr size_t MostRows = 65536;

    size_t rowCount() const { return ids.size(); }
    int id(size_t row) const { return ids[row]; }
    const std::optional<int> &page(size_t row) const { return pages[row]; }
    const TextColumn &roman() const { return romans; }
    const TextColumn &foldedBody() const { return bodies; }
    // The body as written; no more than its first `mostUnits` UTF-16 units where that is given,
    // so that a page of a long body decodes only what it shows.
    std::optional<QString> body(size_t row, size_t mostUnits = SIZE_MAX) const;
    const std::map<int, QString> &notes() const { return fileNotes; }
    const QStringList &titles() const { return divisionTitles; }
    // The row of the section with this ID, or -1.
    int rowOf(int id) const;
    // Whether the first rows (all, where either has fewer) hold the same sections, notes aside.
    bool sameSectionsAs(const BookText &other, size_t rows) const;

    size_t bodyBlockCount() const { return bodyTrigrams.size() / TrigramWords; }
    // Whether a body of the block may hold the folded literal; false means it cannot.
    bool bodyBlockMayHold(size_t block, std::string_view literal) const;

private:
    friend class BookTextBuilder;
    static constexpr size_t TrigramBits = 8192;
    static constexpr size_t TrigramWords = TrigramBits / 64;
    void appendBody(std::optional<std::string_view> body);
    bool sameBodyAs(const BookText &other, size_t row) const;

    std::vector<int> ids;
    std::vector<std::optional<int>> pages;
    TextColumn romans, bodies;
    std::vector<uint64_t> bodyCapitals; // a bit for each byte of bodies.text
    std::vector<uint64_t> bodyTrigrams; // TrigramWords for each block of rows
    std::map<int, std::string> bodyAsWritten;
    std::map<int, QString> fileNotes;
    QStringList divisionTitles;
};

// Makes a BookText a row at a time, on whatever thread reads the file; finish() hands it over.
class BookTextBuilder {
public:
    // The bytes the text will take at most, so that it is never copied as it grows.
    explicit BookTextBuilder(size_t expectedBytes = 0);
    void append(int id, std::optional<int> page, std::optional<std::string_view> roman,
                std::optional<std::string_view> body, std::optional<QString> note);
    void setTitles(QStringList titles);
    size_t rowCount() const { return text->ids.size(); }
    std::shared_ptr<const BookText> finish();

private:
    std::shared_ptr<BookText> text;
};

} // namespace quill
