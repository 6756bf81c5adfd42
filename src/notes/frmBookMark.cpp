#include "frmBookMark.h"

#include "app/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/ScreenUnits.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quill {

namespace {

constexpr double RowTop = 600;
constexpr double RowHeight = 400;

QLabel *label(QWidget *parent, const QString &name, const QString &text, double left, double top, double width)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(name);
    placeInUnits(shown, left, top, width, 315);
    return shown;
}

} // namespace

frmBookMark::frmBookMark(frmMain &main)
    : QDialog(&main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main(main)
{
    setObjectName(QStringLiteral("frmBookMark"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Bookmarks"));
    setFixedSize(toPixels(8400), toPixels(5340));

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
        lblSection[size_t(row)] = label(frame, QStringLiteral("lblSection(%1)").arg(row), QString(), 120, top, 1200);
        lblSection[size_t(row)]->setFont(bold);
        lblSection[size_t(row)]->setStyleSheet(QStringLiteral("color: red;"));
        Label1[size_t(row)] = label(frame, QStringLiteral("Label1(%1)").arg(row), QString(), 1440, top, 720);
        txtBookmark[size_t(row)] = new QLineEdit(frame);
        txtBookmark[size_t(row)]->setObjectName(QStringLiteral("txtBookmark(%1)").arg(row));
        txtBookmark[size_t(row)]->setAccessibleName(QStringLiteral("Description %1").arg(row + 1));
        placeInUnits(txtBookmark[size_t(row)], 2280, top, 4560, 315);
        cmdClear[size_t(row)] = new QPushButton(QStringLiteral("Clear"), frame);
        cmdClear[size_t(row)]->setObjectName(QStringLiteral("cmdClear(%1)").arg(row));
        cmdClear[size_t(row)]->setAccessibleName(QStringLiteral("Clear %1").arg(row + 1));
        placeInUnits(cmdClear[size_t(row)], 6960, top, 1080, 315);
        connect(cmdClear[size_t(row)], &QPushButton::clicked, this, [this, row] { clearRow(row); });
    }
    for (int i = 0; i < int(txtID.size()); ++i) {
        txtID[size_t(i)] = new QLabel(frame);
        txtID[size_t(i)]->setObjectName(QStringLiteral("txtID(%1)").arg(i));
        txtID[size_t(i)]->hide();
    }

    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAccessibleName(QStringLiteral("Ok"));
    cmdOk->setDefault(true);
    placeInUnits(cmdOk, 5640, 4680, 1200, 375);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAccessibleName(QStringLiteral("Cancel"));
    placeInUnits(cmdCancel, 6960, 4680, 1200, 375);
    connect(cmdOk, &QPushButton::clicked, this, &frmBookMark::okClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    CenterForm(this);
}

void frmBookMark::fillRows()
{
    bool anyShown = false;
    for (int row = 0; row < BookmarkCount; ++row) {
        const auto slot = size_t(row);
        const bool inUse = bookmarkIdValue(program.BookmarkID[slot]) > 0;
        if (inUse) {
            txtBookmark[slot]->setText(program.BookmarkText[slot]);
            lblSection[slot]->setText(program.BookmarkSection[slot]);
            Label1[slot]->setText(program.BookmarkPage[slot]);
            txtID[slot]->setText(program.BookmarkID[slot]);
            anyShown = true;
        }
        for (QWidget *part : {static_cast<QWidget *>(txtBookmark[slot]), static_cast<QWidget *>(lblSection[slot]),
                              static_cast<QWidget *>(Label1[slot]), static_cast<QWidget *>(cmdClear[slot])})
            part->setVisible(inUse);
    }
    if (!anyShown)
        showMessage(QStringLiteral(" There are no Bookmarks to edit/remove. Please add at least one."));
}

void frmBookMark::clearRow(int row)
{
    const auto slot = size_t(row);
    txtBookmark[slot]->clear();
    txtBookmark[slot]->hide();
    cmdClear[slot]->hide();
    lblSection[slot]->clear();
    Label1[slot]->clear();
    txtID[slot]->clear();
}

void frmBookMark::okClick()
{
    size_t kept = 0;
    for (size_t row = 0; row < size_t(BookmarkCount); ++row) {
        program.BookmarkText[row].clear();
        program.BookmarkSection[row].clear();
        program.BookmarkPage[row].clear();
        program.BookmarkID[row] = QStringLiteral("-1");
        if (txtBookmark[row]->text().isEmpty())
            continue;
        program.BookmarkText[kept] = txtBookmark[row]->text();
        program.BookmarkSection[kept] = lblSection[row]->text();
        program.BookmarkPage[kept] = Label1[row]->text();
        program.BookmarkID[kept] = QString::number(bookmarkIdValue(txtID[row]->text()));
        ++kept;
    }
    main.CreateMenu();
    accept();
}

void frmBookMark::keyPressEvent(QKeyEvent *event)
{
    // Esc does not cancel this dialog: only Cancel and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quill
