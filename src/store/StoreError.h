#pragma once

#include <QString>
#include <stdexcept>

namespace quill {

// Raised by the record store for input it cannot take (a malformed criterion or statement,
// a file that is not a book) and for calls that need a current row when there is none.
// The text is meant for the reader; the store itself never shows it.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString()), text(message) {}
    const QString &message() const { return text; }

private:
    QString text;
};

} // namespace quill
