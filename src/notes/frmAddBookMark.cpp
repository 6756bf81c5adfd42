/*
 * Dialog that saves a typed description for the store's current row in the first free bookmark
 * slot. The constructor lays out the controls. When the store has a current row, it titles the
 * window from that row's roman and page fields. okClick checks the text and looks for a free slot.
 * It then writes text, section, page and ID at the same index of the four bookmark arrays, emits
 * bookmarksChanged and accepts.
 */
#include "frmAddBookMark.h"

#include "Bookmarks.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "store/RecordStore.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace quill {

frmAddBookMark::frmAddBookMark(const RecordStore &store, BookmarkSlots &bookmarks, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      store(store), bookmarks(bookmarks)
{
    setUpDialog(this, QStringLiteral("frmAddBookMark"), QString(), 5520, 1860);

    auto *frame = new QGroupBox(QStringLiteral("Describe your bookmark"), this);
    frame->setObjectName(QStringLiteral("fraAddBookMark"));
    placeInUnits(frame, 120, 120, 5280, 900);
    txtAddBookMark = placedControl<QLineEdit>(frame, QStringLiteral("txtAddBookMark"),
                                              QStringLiteral("Describe your bookmark"), 120, 360, 5040, 315);

    cmdOk = placedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Ok"), 2760, 1200, 1200, 375);
    cmdOk->setDefault(true);
    cmdCancel = placedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 4080, 1200, 1200, 375);
    connect(cmdOk, &QPushButton::clicked, this, &frmAddBookMark::okClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    CenterForm(this);
    // Without a current row the title stays as setUpDialog left it, which was given an empty
    // caption.
    if (store.hasCurrentRow()) {
        setWindowTitle(QStringLiteral("Add BookMark to Section: ") + store.value(u"roman").toString().trimmed()
                       + QStringLiteral(", page ") + store.value(u"page").toString().trimmed());
    }
}

void frmAddBookMark::okClick()
{
    // Only a wholly empty box is refused; text of spaces alone passes and is trimmed to nothing
    // below.
    if (txtAddBookMark->text().isEmpty()) {
        showMessage(QStringLiteral("Please enter a description for this section's bookmark."));
        return;
    }
    const auto slot = freeBookmarkSlot(bookmarks);
    // With every slot taken the dialog stays open, so the reader can still cancel.
    if (!slot) {
        showMessage(QStringLiteral("There are no more free spaces for your bookmarks. Use the BOOKMARK menu to delete one."));
        return;
    }
    // The section at the top of the page now, which may not be the one the caption names.
    const QVariant roman = store.value(u"roman");
    const auto k = size_t(*slot);
    // The four arrays share index k, so all of one slot's fields are written together; the
    // description is trimmed but the page and ID are stored as read.
    bookmarks.BookmarkText[k] = txtAddBookMark->text().trimmed();
    // A null section is stored as a single space rather than as empty text.
    bookmarks.BookmarkSection[k] = roman.isNull() ? QStringLiteral(" ") : roman.toString().trimmed();
    bookmarks.BookmarkPage[k] = store.value(u"page").toString();
    bookmarks.BookmarkID[k] = store.value(u"ID").toString();
    // The signal goes out before accept(), while the slots already hold the new bookmark.
    emit bookmarksChanged();
    accept();
}

} // namespace quill
