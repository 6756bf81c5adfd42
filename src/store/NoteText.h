#pragma once

#include <QString>
#include <optional>

namespace quill {

// Whether a section's note field holds a note, wherever notes are counted, carried or written
// out: the single space that an emptied note pane leaves behind is no note, nor is nothing.
inline bool isNote(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String(" ");
}
inline bool isNote(const std::optional<QString> &text)
{
    return text && isNote(*text);
}

// The same as an SQL condition on tblMain.
inline constexpr const char *NoteCondition = "note IS NOT NULL AND note NOT IN ('', ' ')";

// "1 note", "2 notes".
inline QString noteCount(long long count)
{
    return count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
}

} // namespace quill
