#include "frmHeaders.h"

#include "Navigation.h"
#include "ReadingFlags.h"
#include "platform/AccessibleControls.h"
#include "platform/Controls.h"
#include "platform/KeepInFront.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <utility>

namespace quill {

namespace {

constexpr int MostHeaders = 500;

} // namespace

frmHeaders::frmHeaders(RecordStore &store, ReadingFlags &flags, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      store(store), flags(flags)
{
    setUpDialog(this, QStringLiteral("frmHeaders"), QStringLiteral("All Headers"), 9600, 6600);
    // A screen reader says first what the window is for; its caption, which counts the lines or
    // says they were cut, comes after, as its description.
    setAccessibleName(QStringLiteral("Headers Index"));
    keepInFront(this);

    auto *frame = new QGroupBox(QStringLiteral("Double-Click the Paragraph to View"), this);
    frame->setObjectName(QStringLiteral("fraHeaders"));
    frame->setAccessibleName(QStringLiteral("Paragraph to view"));
    placeInUnits(frame, 120, 120, 9360, 5700);
    lstAll = placedControl<QListWidget>(frame, QStringLiteral("lstAll"), QStringLiteral("Headers"), 120, 300, 9120, 5280);
    lstAll->setAccessibleDescription(QStringLiteral("Enter goes to the section of the chosen line."));
    lstAll->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdOk = placedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Go to this text"), 5640, 5970, 1800, 375);
    cmdOk->setDefault(true);
    cmdAll = placedButton(this, QStringLiteral("cmdAll"), QStringLiteral("&Close"), 7680, 5970, 1800, 375);

    // Enter in the list falls through to the default button, so it goes as a double-click does.
    connect(lstAll, &QListWidget::itemDoubleClicked, this, &frmHeaders::goToSelectedHeader);
    connect(cmdOk, &QPushButton::clicked, this, &frmHeaders::goToSelectedHeader);
    connect(cmdAll, &QPushButton::clicked, this, &QDialog::close);
}

void frmHeaders::SetupScreen()
{
    bool cut = false;
    // The lines go into the list in one call, which lays it out once.
    QStringList lines;
    try {
        FlagScope rendering(flags.Rendering);
        const Bookmark remembered = store.bookmark();
        const RecordStore::ReadingWalk walk(store); // the list ends back on the remembered section
        CenterForm(this);
        if (flags.QueryActive)
            store.moveFirst();
        if (store.eof()) {
            store.setBookmark(remembered);
            return;
        }
        // The sections are read where they stand, which is what moving on to each would show.
        for (int place = store.absolutePosition(); store.hasRowAt(place); ++place) {
            lines << headerLine(store.valueAt(place, Field::Page), store.valueAt(place, Field::Body).toString());
            HeaderIDs.push_back(store.valueAt(place, Field::ID).toInt());
            if (lines.size() == MostHeaders) {
                cut = true;
                break;
            }
        }
        lstAll->addItems(std::exchange(lines, {}));
        store.moveFirst();
        store.setBookmark(remembered);
    } catch (const StoreError &) {
        // Whatever went wrong, the reader gets the lines listed so far, and the whole book back
        // from its first section.
        lstAll->addItems(lines);
        describeLines(lstAll);
        flags.QueryActive = false;
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        return;
    }
    const QString count = QString::number(lstAll->count());
    setWindowTitle(cut ? QStringLiteral("Only 500 headers can be shown")
                   : flags.QueryActive ? QStringLiteral("Headers from your 'Query' (%1 displayed)").arg(count)
                                       : QStringLiteral("All headers from current page onward (%1 displayed)").arg(count));
    setAccessibleDescription(windowTitle());
    describeLines(lstAll);
    lstAll->setCurrentRow(0);
}

void frmHeaders::goToSelectedHeader()
{
    const int line = lstAll->currentRow();
    if (line < 0 || !lstAll->currentItem()->isSelected())
        return;
    store.findFirst(QStringLiteral("ID = ") + QString::number(HeaderIDs[size_t(line)]));
    close();
}


} // namespace quill
