// The find, move and go-to handlers: the find bar, the query buttons and what the query asks of
// the reading view, the record navigator, the scroll bar, the division combo and the headers.
#include "frmMain.h"

#include "platform/BusyPointer.h"
#include "platform/MessageBox.h"
#include "reader/Navigation.h"
#include "reader/frmHeaders.h"
#include "search/SearchText.h"
#include "search/frmQuery.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quill {

namespace {

// True for a key that only changes the others, so txtFindKeyDown can let Ctrl or Alt pass without
// touching the page's selection.
bool isModifierOnly(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives the page the focus and selects length characters from start, with the anchor at start and
// the cursor after the match, so the text found is shown highlighted.
void frmMain::selectOnPage(qsizetype start, qsizetype length)
{
    txtMain->setFocus();
    QTextCursor selection = txtMain->textCursor();
    selection.setPosition(int(start));
    selection.setPosition(int(start + length), QTextCursor::KeepAnchor);
    txtMain->setTextCursor(selection);
}

void frmMain::cmdFindClick(int index)
{
    // The box is trimmed first, then Whole Word pads it with one space each side: "cat" becomes "
    // cat ", which matches only where spaces surround the word.
    txtFind->setText(txtFind->text().trimmed());
    if (optFind[0]->isChecked())
        txtFind->setText(u' ' + txtFind->text() + u' ');
    // Trimmed again because Whole Word's padding would make an empty entry two spaces long.
    if (txtFind->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Please enter some text to first look for."));
        return;
    }
    if (const auto problem = patternProblem(txtFind->text())) {
        showMessage(QStringLiteral("The text \"%1\" %2.").arg(txtFind->text().trimmed(), *problem));
        return;
    }
    // Kept so that a find with no match can put the store back on the section the reader was at.
    const Bookmark remembered = datMain.bookmark();
    txtMain->setFocus();
    const QString searchText = txtFind->text();
    const QString criterion = findCriterion(searchText);
    switch (index) {
    case 0:
        // Next first looks further on the current page from the selection, and leaves the section
        // only when the page holds no later match.
        if (SearchCurrentTxtBox(searchText))
            return;
        datMain.findNext(criterion);
        break;
    case 1:
        datMain.findPrevious(criterion);
        break;
    case 2:
        datMain.findFirst(criterion);
        break;
    default:
        datMain.findLast(criterion);
        break;
    }
    if (datMain.noMatch()) {
        datMain.setBookmark(remembered);
        showMessage(QStringLiteral("There were no more paragraphs found containing your search text."));
        return;
    }
    // After a move, the first case-insensitive occurrence on the new page is selected; with Whole
    // Word the padding spaces are part of the selection, and no occurrence leaves the selection as
    // it was.
    const qsizetype found = txtMain->toPlainText().indexOf(searchText, 0, Qt::CaseInsensitive);
    if (found >= 0)
        selectOnPage(found, searchText.size());
}

bool frmMain::SearchCurrentTxtBox(const QString &locate)
{
    const auto found = nextOnPage(txtMain->toPlainText(), locate, txtMain->textCursor().selectionStart());
    if (!found)
        return false;
    selectOnPage(*found, locate.size());
    return true;
}

void frmMain::txtFindKeyDown(QKeyEvent *event)
{
    // Enter runs Next, then goes on like any other key below.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        cmdFindClick(0);
    // Holding Ctrl for Ctrl+C, or a menu's Alt key, is no typing: the page's selection stays
    // for the copy.
    if (isModifierOnly(event))
        return;
    // Typing in the find box collapses the page's selection to its start.
    QTextCursor caret = txtMain->textCursor();
    caret.setPosition(caret.selectionStart());
    txtMain->setTextCursor(caret);
}

void frmMain::openQuery()
{
    // A query window already open is only brought forward, not made twice.
    openOnce<frmQuery>([this] { return new frmQuery(datMain, state.flags, state.QueryTerms, *this, this); });
}

void frmMain::setFindText(const QString &text)
{
    txtFind->setText(text);
}

void frmMain::showPage()
{
    // Shown and repainted before the text is written.
    show();
    repaint();
    WriteTextToScreen();
}

void frmMain::returnToReading()
{
    // The keys go back to the control that had them when the query was opened.
    show();
    activateWindow();
}

void frmMain::unQuery()
{
    // Puts the whole table back as the record source and reloads it.
    state.flags.QueryActive = false;
    datMain.setRecordSource(QStringLiteral("tblMain"));
    datMain.refresh();
}

void frmMain::moveWithNavigator(int step)
{
    // The navigator never leaves the store off a real section.
    const int position = datMain.absolutePosition();
    // A negative position takes neither single step; Next moves only when a row exists after the
    // current one.
    if (step == -2)
        datMain.moveFirst();
    else if (step == 2)
        datMain.moveLast();
    else if (step == -1 && position > 0)
        datMain.movePrevious();
    else if (step == 1 && position >= 0 && datMain.hasRowAt(position + 1))
        datMain.moveNext();
}

void frmMain::hsbMainChange(int value)
{
    // A page change ends the scroll-bar drag, so its page label goes.
    cmdLocate->hide();
    // Printed pages are reached only over the whole table, not a query's records.
    if (datMain.recordSource() != QLatin1String("tblMain")) {
        showMessage(QStringLiteral("Please press the UnQuery button to return all the paragraphs back before using this tool."));
        return;
    }
    goToPrintedPage(datMain, state.flags, value, QStringLiteral(" "));
}

void frmMain::cmbGotoClick()
{
    // While the flag is set, choosing in the combo moves nothing.
    if (state.flags.IgnoreSectionCombo)
        return;
    if (state.flags.QueryActive) {
        showMessage(QStringLiteral("You can't use this tool in a query. Press the UnQuery button if need be."),
                    MessageIcon::Exclamation);
        return;
    }
    // Goes to the first record whose ROMAN field matches the combo's trimmed text.
    datMain.findFirst(textCriterion(QStringLiteral("ROMAN"), cmbGoto->currentText().trimmed()));
}

void frmMain::showHeaders()
{
    // Every opening lists the sections afresh, so one still open gives way to the new one.
    for (frmHeaders *open : findChildren<frmHeaders *>(Qt::FindDirectChildrenOnly))
        open->close();
    auto *headers = new frmHeaders(datMain, state.flags, this);
    {
        // The busy pointer lasts only while the list is set up, and is gone before the window
        // shows.
        BusyPointer busy;
        headers->SetupScreen();
    }
    showActive(headers);
}

} // namespace quill
