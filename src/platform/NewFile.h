#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace quill {

// A file made where none was, for what must never replace another file: it takes the first of
// the numbered names (1, 2, ...) that no file has, by creating it exclusively, so that another
// program making one at the same moment gets the next number. The bytes reach the disk whole,
// or the file is removed again.
struct NewFile {
    QString path;                   // the name taken, or the one that could not be
    std::optional<QString> problem; // why it was not written, in the system's words
};
NewFile writeNewFile(const std::function<QString(int number)> &numberedName, const QByteArray &bytes);

} // namespace quill
