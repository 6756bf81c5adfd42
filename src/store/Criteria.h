#pragma once

#include "LikePattern.h"

#include <QString>
#include <memory>
#include <string>

namespace quill {

enum class Field { ID, Page, Roman, Body, Note };
constexpr int FieldCount = 5;

// The field of tblMain with this name, in any letter case.
std::optional<Field> fieldNamed(QStringView name);
bool isTextField(Field field);

// One node of a parsed criterion. Values are never pasted into SQL: the store evaluates the
// tree itself.
struct Condition {
    enum class Kind { Compare, Like, Not, And, Or };
    enum class Op { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

    Kind kind = Kind::Compare;
    Field field = Field::ID;
    Op op = Op::Equal;
    double number = 0;      // Compare on ID or page
    std::string foldedText; // Compare on a text field
    LikePattern pattern;    // Like
    std::unique_ptr<Condition> left; // Not, And, Or
    std::unique_ptr<Condition> right; // And, Or
};

// A record source: the whole table, or the rows that satisfy `where`.
struct RecordSource {
    std::shared_ptr<const Condition> where; // null for every row
};

// Both raise StoreError with what is wrong and where.
std::shared_ptr<const Condition> parseCriterion(const QString &criterion);
RecordSource parseRecordSource(const QString &source);

// A text as a string of a criterion or statement: in single quotes, each single quote within
// doubled, so that the text is read back as it was, whatever it holds.
QString criterionString(const QString &text);

} // namespace quill
