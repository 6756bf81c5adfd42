#pragma once

#include <QString>

namespace quill {

// The printed page's title, as its last line shows it: "Quillmere p." and the page. The print
// job carries it too.
QString printedPageTitle(const QString &page);

// What File, Print sends to the printer: the page text as the page box holds it, a blank line,
// then "Quillmere p." and the page of the page's first section.
QString printedPageText(const QString &pageText, const QString &page);

// What File, Export writes: the window's caption, an empty line, the page text, and the note
// after "Your Note:" when the note pane holds more than one character. Line breaks CR LF.
QString exportedPageText(const QString &caption, const QString &pageText, const QString &noteText);

} // namespace quill
