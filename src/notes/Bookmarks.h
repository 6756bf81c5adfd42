#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quill {

constexpr int BookmarkSlotCount = 10;
constexpr int BookmarkCount = 9; // slots 0 to 8; slot 9 is kept but never used
constexpr int FirstBookmarkEntry = 3; // BookMark menu entry of slot 0

// The bookmark slots, kept in the settings file between runs: slot k of each array together.
struct BookmarkSlots {
    std::array<QString, BookmarkSlotCount> BookmarkText;
    std::array<QString, BookmarkSlotCount> BookmarkSection;
    std::array<QString, BookmarkSlotCount> BookmarkPage;
    std::array<QString, BookmarkSlotCount> BookmarkID;
};

// The captions of the BookMark menu's bookmark entries, slot 0 first; none where the entry
// stays hidden. As many slots are looked at as there are descriptions longer than one
// character, and one more.
std::array<std::optional<QString>, BookmarkCount> bookmarkEntries(const BookmarkSlots &state);

// The first slot without a description, if any of the nine is free.
std::optional<int> freeBookmarkSlot(const BookmarkSlots &state);

// The numeric value of a bookmark's ID text: its leading whole number, 0 when there is none.
int bookmarkIdValue(const QString &id);

// The criterion that finds a bookmark's section; none when its ID is not a whole number.
std::optional<QString> bookmarkCriterion(const QString &id);

} // namespace quill
