/*
 * Builds the About dialog by hand: a centred blue title and a default Close button, each placed in
 * the units that setUpDialog and placeInUnits take. Besides its Close button, the dialog closes
 * whenever another window of the program becomes active.
 */
#include "frmAbout.h"

#include "platform/Controls.h"
#include "platform/KeepInFront.h"

#include <QLabel>
#include <QPushButton>

namespace quill {

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setUpDialog(this, QStringLiteral("frmAbout"), QStringLiteral("About..."), 4830, 3855);
    setAccessibleName(QStringLiteral("About")); // the dots are the screen's

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    placeInUnits(lblTitle, 420, 0, 4080, 840);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont title(QStringLiteral("Times New Roman"));
    title.setPointSizeF(15.75);
    lblTitle->setFont(title);
    lblTitle->setStyleSheet(QStringLiteral("color: blue;"));

    cmdClose = placedButton(this, QStringLiteral("cmdClose"), QStringLiteral("&Close"), 3675, 3360, 1095, 375);
    // Being the default button, it closes the box when Enter is pressed.
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);

    whenAnotherWindowIsActivated(this, [this] { close(); });

    // The dialog is centred once its controls are placed. The title text is set after that, and
    // its accessible name is copied from it so that a screen reader says the same words.
    CenterForm(this);
    lblTitle->setText(QStringLiteral("Quillmere") + QStringLiteral(": ") + QStringLiteral("Study Tool"));
    lblTitle->setAccessibleName(lblTitle->text());
}


} // namespace quill
