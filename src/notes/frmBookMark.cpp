/*
 * Dialog for editing and removing bookmarks, with one row of controls for each slot. The
 * constructor builds every row empty, along with a set of hidden ID labels. fillRows must then be
 * called to load the slots into the rows. Clear empties a row. okClick rebuilds every slot from
 * the rows, packing the rows with text into the first slots, then emits bookmarksChanged.
 */
#include "frmBookMark.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quill {

namespace {

// Row tops are RowTop plus row times RowHeight, so row 2 sits at 600 + 2 × 400 = 1400 in the
// dialog's units.
constexpr double RowTop = 600;
constexpr double RowHeight = 400;

QLabel *label(QWidget *parent, const QString &name, const QString &text, double left, double top, double width)
{
    // placedControl takes the text as the control's spoken name; setText is what puts it on
    // screen.
    auto *shown = placedControl<QLabel>(parent, name, text, left, top, width, 315);
    shown->setText(text);
    return shown;
}

} // namespace

frmBookMark::frmBookMark(BookmarkSlots &bookmarks, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      bookmarks(bookmarks)
{
    setUpDialog(this, QStringLiteral("frmBookMark"), QStringLiteral("Bookmarks"), 8400, 5340);

    auto *frame = new QGroupBox(QStringLiteral("Edit/Remove your bookmark"), this);
    frame->setObjectName(QStringLiteral("fraBookMark"));
    frame->setStyleSheet(QStringLiteral("QGroupBox#fraBookMark { background-color: #C0C0C0; }"));
    placeInUnits(frame, 120, 120, 8160, 4380);
    label(frame, QStringLiteral("lblHeadingSection"), QStringLiteral("Section"), 120, 300, 1200);
    label(frame, QStringLiteral("lblHeadingPage"), QStringLiteral("Page"), 1440, 300, 720);
    label(frame, QStringLiteral("lblHeadingDescription"), QStringLiteral("Description:"), 2280, 300, 4560);

    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < BookmarkCount; ++row) {
        const double top = RowTop + row * RowHeight;
        lblSection[size_t(row)] = label(frame, controlName("lblSection", row), QString(), 120, top, 1200);
        lblSection[size_t(row)]->setFont(bold);
        lblSection[size_t(row)]->setStyleSheet(QStringLiteral("color: red;"));
        Label1[size_t(row)] = label(frame, controlName("Label1", row), QString(), 1440, top, 720);
        txtBookmark[size_t(row)] = placedControl<QLineEdit>(frame, controlName("txtBookmark", row),
                                                            QStringLiteral("Description %1").arg(row + 1), 2280, top,
                                                            4560, 315);
        cmdClear[size_t(row)] = placedButton(frame, controlName("cmdClear", row), QStringLiteral("Clear"), 6960, top,
                                             1080, 315);
        // row is captured by value, so each Clear button clears only its own row.
        connect(cmdClear[size_t(row)], &QPushButton::clicked, this, [this, row] { clearRow(row); });
    }
    // This loop covers every txtID entry, however many rows there are. The labels stay hidden and
    // only carry each row's ID from fillRows to okClick.
    for (int i = 0; i < int(txtID.size()); ++i) {
        txtID[size_t(i)] = new QLabel(frame);
        txtID[size_t(i)]->setObjectName(controlName("txtID", i));
        txtID[size_t(i)]->hide();
    }

    cmdOk = placedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Ok"), 5640, 4680, 1200, 375);
    cmdOk->setDefault(true);
    cmdCancel = placedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 6960, 4680, 1200, 375);
    connect(cmdOk, &QPushButton::clicked, this, &frmBookMark::okClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    CenterForm(this);
}

void frmBookMark::fillRows()
{
    bool anyShown = false;
    for (int row = 0; row < BookmarkCount; ++row) {
        const auto slot = size_t(row);
        // A slot shows only when bookmarkIdValue of its ID is above zero. The other rows are
        // hidden, not cleared, so their boxes keep the empty text the constructor gave them.
        const bool inUse = bookmarkIdValue(bookmarks.BookmarkID[slot]) > 0;
        if (inUse) {
            txtBookmark[slot]->setText(bookmarks.BookmarkText[slot]);
            lblSection[slot]->setText(bookmarks.BookmarkSection[slot]);
            Label1[slot]->setText(bookmarks.BookmarkPage[slot]);
            txtID[slot]->setText(bookmarks.BookmarkID[slot]);
            anyShown = true;
        }
        for (QWidget *part : {static_cast<QWidget *>(txtBookmark[slot]), static_cast<QWidget *>(lblSection[slot]),
                              static_cast<QWidget *>(Label1[slot]), static_cast<QWidget *>(cmdClear[slot])})
            part->setVisible(inUse);
    }
    // The message comes after the loop, so the rows are already hidden when it is shown.
    if (!anyShown)
        showMessage(QStringLiteral(" There are no Bookmarks to edit/remove. Please add at least one."));
}

void frmBookMark::clearRow(int row)
{
    const auto slot = size_t(row);
    txtBookmark[slot]->clear();
    // Emptying the text is what removes the bookmark, because okClick skips rows with empty text;
    // the section and page labels are emptied but stay visible.
    txtBookmark[slot]->hide();
    cmdClear[slot]->hide();
    lblSection[slot]->clear();
    Label1[slot]->clear();
    txtID[slot]->clear();
}

void frmBookMark::okClick()
{
    // kept never passes row, and all data comes from the widgets, so resetting or writing a slot
    // never loses a row not yet read. Example: rows 0 and 2 filled and row 1 cleared give slot 0
    // from row 0 and slot 1 from row 2, with the rest reset.
    size_t kept = 0;
    for (size_t row = 0; row < size_t(BookmarkCount); ++row) {
        bookmarks.BookmarkText[row].clear();
        bookmarks.BookmarkSection[row].clear();
        bookmarks.BookmarkPage[row].clear();
        // Every slot is reset to an ID of "-1" before it may be refilled, so slots past the kept
        // ones end empty.
        bookmarks.BookmarkID[row] = QStringLiteral("-1");
        if (txtBookmark[row]->text().isEmpty())
            continue;
        bookmarks.BookmarkText[kept] = txtBookmark[row]->text();
        bookmarks.BookmarkSection[kept] = lblSection[row]->text();
        bookmarks.BookmarkPage[kept] = Label1[row]->text();
        // The ID goes through bookmarkIdValue and back to text, so it is stored in the form that
        // function yields, not as typed in the label.
        bookmarks.BookmarkID[kept] = QString::number(bookmarkIdValue(txtID[row]->text()));
        ++kept;
    }
    emit bookmarksChanged();
    accept();
}

void frmBookMark::keyPressEvent(QKeyEvent *event)
{
    // Esc does not cancel this dialog: only Cancel and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every other key, Enter for the default OK button among them, goes on to QDialog.
    QDialog::keyPressEvent(event);
}

} // namespace quill
