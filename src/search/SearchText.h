#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quill {

constexpr int QueryTermCount = 7;

// The find bar's criterion for a search text: the text goes into the pattern as typed, its
// wildcards keeping their meaning, with a single quote doubled so the criterion stays whole.
QString findCriterion(const QString &searchText);

// Where the search text occurs again on the page after a selection or caret that starts at
// `selectionStart`; none when the caret stands at the page's very start.
std::optional<qsizetype> nextOnPage(const QString &pageText, const QString &searchText, qsizetype selectionStart);

// What keeps a text the reader typed from being searched for as a pattern, in words that follow
// the text itself ("has a ..."); none when nothing does.
std::optional<QString> patternProblem(const QString &text);
// The same for a query term, which stands in double quotes and so cannot hold one.
std::optional<QString> queryTermProblem(const QString &term);

constexpr int QueryJoinerCount = 6;

// The query's statement: every term box that holds text, with the joiner on its row, in box
// order. None when the first box is empty.
std::optional<QString> queryStatement(const std::array<QString, QueryTermCount> &terms,
                                      const std::array<QString, QueryJoinerCount> &joiners);

} // namespace quill
