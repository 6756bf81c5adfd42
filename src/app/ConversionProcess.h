#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace quill {

// Converting a book made on the old platform in a child process, kzrn-build --convert: a damaged
// Access file can make the library that reads it loop for ever or crash, and neither may take
// the program with it.

// The kzrn-build beside the running program.
QString bookBuilderPath();

// Converts the Access book at accessPath to a book file at outputPath (the same path converts it
// in place, keeping the original beside it) with the builder. The builder stops its own
// conversion at its limits (conversionLimits in store/BoundedConversion.h); a builder still
// running a little after the time limit is stopped here. Meanwhile the events of the program
// are processed, except the reader's input, so its windows are drawn; only the last lines of
// what the builder writes to its error output are kept. Returns the reason, in the reader's
// words, when the book was not converted; then the original is as it was and nothing the
// builder began is left beside it.
std::optional<QString> convertInChildProcess(const QString &accessPath, const QString &outputPath,
                                             const QString &builder, std::chrono::milliseconds timeLimit);

} // namespace quill
