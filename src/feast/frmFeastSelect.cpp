/*
 * Lists the sections that the wizard's datFeast found, one line per record, and keeps
 * FeastSectionIDs in step with the lines, so line n's section has ID FeastSectionIDs[n]. OK turns
 * each selected line back into its record through that ID, builds the writings into FeastState and
 * moves the wizard to step 5. Cancel leaves the writings empty. The window deletes itself when it
 * closes.
 */
#include "frmFeastSelect.h"

#include "FeastText.h"
#include "frmFeast.h"
#include "platform/AccessibleControls.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quill {

namespace {

// At most this many lines are listed; any further records are not offered.
constexpr int MostLines = 500;

} // namespace

frmFeastSelect::frmFeastSelect(frmFeast &wizard, FeastState &state)
    : QDialog(&wizard, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                           | Qt::WindowCloseButtonHint),
      wizard(wizard), state(state)
{
    setObjectName(QStringLiteral("frmFeastSelect"));
    // Deleted on close, which makes the wizard's QPointer to it null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Select those Writtings for your Feast"));
    resize(toPixels(7800), toPixels(5010));

    const QString frameCaption = QStringLiteral("Click on those Writings you would like.");
    famFeast = new QGroupBox(frameCaption, this);
    famFeast->setObjectName(QStringLiteral("famFeast"));
    famFeast->setAccessibleName(frameCaption);
    placeInUnits(famFeast, 0, 105, 7770, 4335);
    lstFeast = placedControl<QListWidget>(famFeast, QStringLiteral("lstFeast"), QStringLiteral("Writings"), 120, 240,
                                          7560, 3960);
    lstFeast->setSelectionMode(QAbstractItemView::MultiSelection);

    const QString captions[] = {QStringLiteral("&Cancel"), QStringLiteral("&Ok")};
    for (int i = 0; i < 2; ++i) {
        cmdFeastSelect[size_t(i)] = placedButton(this, controlName("cmdFeastSelect", i), captions[i],
                                                 i == 0 ? 6510 : 5250, 4515, 1170, 435);
        connect(cmdFeastSelect[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdFeastSelectClick(i); });
    }
    // Enter chooses OK.
    cmdFeastSelect[1]->setDefault(true);

    CenterForm(this);
    SetupFeastSelect();
}

void frmFeastSelect::SetupFeastSelect()
{
    RecordStore &found = wizard.datFeast;
    // The search left the store on its last record, so listing starts again from the first.
    found.moveFirst();
    while (!found.eof()) {
        lstFeast->addItem(feastSelectLine(found.value(u"page"), found.value(u"body").toString()));
        FeastSectionIDs.push_back(found.value(u"ID").toInt());
        found.moveNext();
        // The check comes after moving on, so the 500th record is listed and the loop stops there.
        if (lstFeast->count() == MostLines) {
            setWindowTitle(QStringLiteral("Only 500 headers can be shown"));
            break;
        }
    }
    describeLines(lstFeast);
}

void frmFeastSelect::cmdFeastSelectClick(int index)
{
    // The writings are cleared before anything else, so both Cancel and an empty selection leave
    // none.
    state.FeastWritings.clear();
    if (index == 0) {
        close();
        return;
    }
    if (lstFeast->selectedItems().isEmpty()) {
        showMessage(QStringLiteral("Please select at least one item please."));
        return;
    }
    RecordStore &found = wizard.datFeast;
    // Lines are taken in list order; line n's ID is FeastSectionIDs[n], so each selected line
    // finds its own record.
    for (int line = 0; line < lstFeast->count(); ++line) {
        if (!lstFeast->item(line)->isSelected())
            continue;
        found.findFirst(QStringLiteral("ID = ") + QString::number(FeastSectionIDs[size_t(line)]));
        // The name is read from the wizard's box as it is now, not from FeastState.
        state.FeastWritings << writingText(wizard.txtCommunityName->toPlainText(), wizard.cmbFeastname->currentText(),
                                           found.value(u"roman"), found.value(u"body").toString(),
                                           found.value(u"page"));
    }
    wizard.StepNumber = 5;
    wizard.SetStep();
    close();
}

void frmFeastSelect::keyPressEvent(QKeyEvent *event)
{
    // Esc cancels as the Cancel button does; the title bar's close leaves the writings alone.
    if (event->key() == Qt::Key_Escape) {
        cmdFeastSelect[0]->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quill
