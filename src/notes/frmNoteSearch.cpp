#include "frmNoteSearch.h"

#include "platform/CaptionFit.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "search/SearchText.h"
#include "store/Criteria.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quill {

frmNoteSearch::frmNoteSearch(RecordStore &store, QPlainTextEdit *notePane, QWidget *owner)
    // A dialog, not a tool window: a tool window leaves the keys' shortcuts to the window that
    // owns it, so its own Alt+letters would reach the main window's menus and buttons instead.
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store(store), notePane(notePane)
{
    setUpDialog(this, QStringLiteral("frmNoteSearch"), QStringLiteral("Search Notes"), 4800, 1140);

    const QString captions[] = {QStringLiteral("Find &First"), QStringLiteral("&Close"), QStringLiteral("Find &Next"),
                                QStringLiteral("Find &Previous")};
    const double lefts[] = {120, 3480, 1680, 3240};
    for (int i = 0; i < 4; ++i) {
        cmdNoteSearch[size_t(i)] = placedButton(this, controlName("cmdNoteSearch", i), captions[i], lefts[i],
                                                i == 1 ? 660 : 120, i == 1 ? 1200 : 1440, 375);
        connect(cmdNoteSearch[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdNoteSearchClick(i); });
    }
    cmdNoteSearch[0]->setDefault(true);
    // Esc closes the window through reject(), as the Close button does.

    lblNoteSearch = placedControl<QLabel>(this, QStringLiteral("lblNoteSearch"), QStringLiteral("Find what:"), 120, 690,
                                          900, 315);
    lblNoteSearch->setText(QStringLiteral("Find what:"));
    txtNoteSearch = placedControl<QLineEdit>(this, QStringLiteral("txtNoteSearch"), QStringLiteral("Find what"), 1020,
                                             660, 2340, 315);
    lblNoteSearch->setBuddy(txtNoteSearch);
    // The reader types first: the box takes the keys, then Tab goes along the buttons.
    setTabOrder(txtNoteSearch, cmdNoteSearch[0]);
    setTabOrder(cmdNoteSearch[0], cmdNoteSearch[2]);
    setTabOrder(cmdNoteSearch[2], cmdNoteSearch[3]);
    setTabOrder(cmdNoteSearch[3], cmdNoteSearch[1]);
    txtNoteSearch->setFocus();
    fitCaptions(this);
    // Its frame at the top right corner of the screen, so that its title bar is on the screen.
    placeAtTopRight(this);
}

void frmNoteSearch::cmdNoteSearchClick(int index)
{
    if (index == 1) {
        close();
        return;
    }
    const QString text = txtNoteSearch->text();
    if (text.isEmpty()) {
        showMessage(QStringLiteral("Please enter text to search for."));
        txtNoteSearch->setFocus();
        return;
    }
    if (const auto problem = patternProblem(text)) {
        showMessage(QStringLiteral("The text \"%1\" %2.").arg(text, *problem));
        txtNoteSearch->setFocus();
        return;
    }
    try {
        const Bookmark remembered = store.bookmark();
        // The text goes in as typed, its wildcards acting as such; a single quote is doubled so
        // that it is searched for too.
        const QString criterion = QStringLiteral("note like ") + criterionString(u'*' + text + u'*');
        if (index == 0)
            store.findFirst(criterion);
        else if (index == 2)
            store.findNext(criterion);
        else
            store.findPrevious(criterion);
        if (store.noMatch()) {
            showMessage(QStringLiteral("No more notes contain the text: \n\n") + text);
            store.setBookmark(remembered);
            return;
        }
        // The reader goes on in the note, so the keyboard goes to the main window's note pane.
        QPlainTextEdit *pane = notePane;
        pane->window()->activateWindow();
        pane->setFocus();
        const qsizetype found = pane->toPlainText().indexOf(text, 0, Qt::CaseSensitive);
        QTextCursor selection = pane->textCursor();
        selection.setPosition(int(std::max<qsizetype>(found, 0)));
        selection.setPosition(std::min(int(std::max<qsizetype>(found, 0) + text.size()), int(pane->document()->characterCount() - 1)),
                              QTextCursor::KeepAnchor);
        pane->setTextCursor(selection);
    } catch (const StoreError &) {
        close();
    }
}

} // namespace quill
