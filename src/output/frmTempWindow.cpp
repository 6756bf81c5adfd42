#include "frmTempWindow.h"

#include "CopyText.h"
#include "options/DisplayLook.h"
#include "platform/CaptionFit.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace quill {

frmTempWindow::frmTempWindow(const DisplaySettingsRecord &display, const QString &pageText, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setUpDialog(this, QStringLiteral("frmTempWindow"), QStringLiteral("Temporary Window"), 7905, 5100);

    txtTempWindow = placedControl<QPlainTextEdit>(this, QStringLiteral("txtTempWindow"), QStringLiteral("Page text"),
                                                  0, 0, 7815, 4575);
    txtTempWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text is there to copy from: Tab goes on to the buttons rather than into the text.
    txtTempWindow->setTabChangesFocus(true);
    const QString captions[] = {QStringLiteral("Cl&ose"), QStringLiteral("&Copy"), QStringLiteral("Select &All")};
    const double lefts[] = {6720, 4320, 5520};
    for (int i = 0; i < 3; ++i) {
        cmdTemp[i] = placedButton(this, controlName("cmdTemp", i), captions[i], lefts[i], 4680, 1095, 375);
        connect(cmdTemp[i], &QPushButton::clicked, this, [this, i] { cmdTempClick(i); });
    }
    cmdTemp[1]->setDefault(true);
    // Tab goes along the buttons as they stand: Copy, Select All, Close.
    setTabOrder(txtTempWindow, cmdTemp[1]);
    setTabOrder(cmdTemp[1], cmdTemp[2]);
    setTabOrder(cmdTemp[2], cmdTemp[0]);
    // Esc closes the window as its Close button does.
    connect(this, &QDialog::rejected, this, &QWidget::close);
    fitCaptions(this);
    ScreenSetup(display, pageText);
}

void frmTempWindow::ScreenSetup(const DisplaySettingsRecord &display, const QString &pageText)
{
    CenterForm(this);
    // The reader's font, but the desktop's own colours.
    txtTempWindow->setFont(displayFont(txtTempWindow->font(), display));
    txtTempWindow->setPlainText(pageText);
}

void frmTempWindow::cmdTempClick(int index)
{
    if (index == 0) {
        close();
    } else if (index == 1) {
        if (!copySelectedText(*txtTempWindow))
            showMessage(QStringLiteral("Please highlight some test first"));
    } else {
        txtTempWindow->setFocus();
        txtTempWindow->selectAll();
    }
}

} // namespace quill
