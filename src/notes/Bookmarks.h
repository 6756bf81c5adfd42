#pragma once

#include "app/ProgramState.h"

#include <QString>
#include <array>
#include <optional>

namespace quill {

constexpr int BookmarkCount = 9; // slots 0 to 8; slot 9 is kept but never used
constexpr int FirstBookmarkEntry = 3; // BookMark menu entry of slot 0

// The captions of the BookMark menu's bookmark entries, slot 0 first; none where the entry
// stays hidden. As many slots are looked at as there are descriptions longer than one
// character, and one more.
std::array<std::optional<QString>, BookmarkCount> bookmarkEntries(const ProgramState &state);

// The first slot without a description, if any of the nine is free.
std::optional<int> freeBookmarkSlot(const ProgramState &state);

// The numeric value of a bookmark's ID text: its leading whole number, 0 when there is none.
int bookmarkIdValue(const QString &id);

// The criterion that finds a bookmark's section; none when its ID is not a whole number.
std::optional<QString> bookmarkCriterion(const QString &id);

} // namespace quill
