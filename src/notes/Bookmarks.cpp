/*
 * Builds the BookMark menu's captions from the slot arrays, and turns a bookmark's ID text into a
 * number or into a search criterion.
 */
#include "Bookmarks.h"

#include <QRegularExpression>

namespace quill {

std::array<std::optional<QString>, BookmarkCount> bookmarkEntries(const BookmarkSlots &state)
{
    int described = 0;
    for (int slot = 0; slot < BookmarkCount; ++slot) {
        if (state.BookmarkText[size_t(slot)].size() > 1)
            ++described;
    }
    std::array<std::optional<QString>, BookmarkCount> entries;
    // With descriptions "ab" in slot 0 and "cd" in slot 1, described is 2, so slots 0 to 2 are
    // looked at; the bound never goes past slot 8.
    for (int slot = 0; slot <= std::min(described, BookmarkCount - 1); ++slot) {
        if (!state.BookmarkText[size_t(slot)].isEmpty())
            entries[size_t(slot)] = state.BookmarkSection[size_t(slot)] + u' ' + state.BookmarkText[size_t(slot)];
    }
    return entries;
}

std::optional<int> freeBookmarkSlot(const BookmarkSlots &state)
{
    for (int slot = 0; slot < BookmarkCount; ++slot) {
        if (state.BookmarkText[size_t(slot)].isEmpty())
            return slot;
    }
    return std::nullopt;
}

int bookmarkIdValue(const QString &id)
{
    // Nine digits at most always fit in an int: "  42abc" gives 42, and "abc" gives 0.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([-+]?\\d{1,9})"));
    const QRegularExpressionMatch match = leadingNumber.match(id);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

std::optional<QString> bookmarkCriterion(const QString &id)
{
    bool isNumber = false;
    // "17" and " 17 " both give "ID = 17", while "17a" gives none.
    const int value = id.trimmed().toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return QStringLiteral("ID = ") + QString::number(value);
}

} // namespace quill
