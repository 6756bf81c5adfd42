#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace quill {

class RecordStore;
struct ReadingFlags;

constexpr int FirstPrintedPage = 1;
constexpr int LastPrintedPage = 65;

// Makes current the first section of the printed page, or, when no section carries it, of the
// first of the ten pages after it that has one; otherwise nothing moves. The finds are quiet
// (QuietFind is set while they run), and read "page =" + `separator` + the number.
void goToPrintedPage(RecordStore &store, ReadingFlags &flags, int page, const QString &separator);

// The page a reader typed, when it is a plain whole number from 1 to 65.
std::optional<int> typedPageNumber(const QString &text);

// A criterion comparing a text field with a value, the value's quotes doubled.
QString textCriterion(const QString &field, const QString &value);

// One line of the headers index: " Page: 12  " and the first 70 characters of the trimmed body,
// then "...".
QString headerLine(const QVariant &page, const QString &body);

} // namespace quill
