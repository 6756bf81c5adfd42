#include "CopyText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

namespace quill {

bool copySelectedText(const QPlainTextEdit &box)
{
    // A line break inside a selection is a paragraph separator; the clipboard gets a plain one.
    const QString selected = box.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    if (selected.size() < 2)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(selected);
    return true;
}

} // namespace quill
