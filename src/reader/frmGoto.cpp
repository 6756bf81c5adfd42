/*
 * Lists the book's printed pages in an editable combo. Go checks the typed or chosen entry and
 * hands the page number to goToPrintedPage under a busy pointer, then closes the dialog; Cancel
 * only closes it.
 */
#include "frmGoto.h"

#include "Navigation.h"
#include "platform/BusyPointer.h"
#include "platform/Controls.h"
#include "platform/KeepInFront.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QPushButton>

namespace quill {

frmGoto::frmGoto(RecordStore &store, ReadingFlags &flags, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      store(store), flags(flags)
{
    setUpDialog(this, QStringLiteral("frmGoto"), QStringLiteral("Go to page..."), 3135, 1320);
    setAccessibleName(QStringLiteral("Go to page")); // the dots are the screen's
    keepInFront(this);

    cmbPage = placedControl<QComboBox>(this, QStringLiteral("cmbPage"), QStringLiteral("Page"), 240, 240, 2655, 315);
    cmbPage->setEditable(true);
    // NoInsert keeps a typed entry out of the list, so the list goes on holding only the printed
    // pages added below.
    cmbPage->setInsertPolicy(QComboBox::NoInsert);
    for (int page = FirstPrintedPage; page <= LastPrintedPage; ++page)
        cmbPage->addItem(QString::number(page));
    cmbPage->setCurrentIndex(0);

    const QString captions[] = {QStringLiteral("&Go!"), QStringLiteral("&Cancel")};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is Go and index 1 Cancel; each lambda captures its own index and passes it to
        // cmdGotoClick.
        cmdGoto[i] = placedButton(this, controlName("cmdGoto", i), captions[i], i == 0 ? 240 : 1695, 720, 1200, 375);
        connect(cmdGoto[i], &QPushButton::clicked, this, [this, i] { cmdGotoClick(i); });
    }
    cmdGoto[0]->setDefault(true);
    CenterForm(this);
}

void frmGoto::cmdGotoClick(int index)
{
    if (index == 1) {
        close();
        return;
    }
    // Only a plain whole number reaches the record store, so no typed text can make the
    // criterion malformed.
    const auto page = typedPageNumber(cmbPage->currentText());
    // Text that typedPageNumber turns down gets the message naming the range, and the focus goes
    // back to the combo with the dialog still open.
    if (!page) {
        showMessage(QStringLiteral("Please enter or choose a number between ") + QString::number(FirstPrintedPage)
                    + QStringLiteral(" and ") + QString::number(LastPrintedPage));
        cmbPage->setFocus();
        return;
    }
    {
        // The busy pointer lives only for this inner block, so it is gone before the dialog
        // closes.
        BusyPointer busy;
        goToPrintedPage(store, flags, *page, QString());
    }
    close();
}


} // namespace quill
