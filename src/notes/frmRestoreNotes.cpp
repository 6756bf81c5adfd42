/*
 * Builds the Restore Notes dialog over a list of already compared backup copies, and passes the
 * ticked notes of the chosen copy to the Restore callback. Choosing a copy in lstBackups refills
 * lstNotes through showCopy. The current row of lstNotes fills the two read-only boxes through
 * showNote, and each tick change recounts the summary through showState. Rows of lstNotes map by
 * position to chosenCopy()->differing, so lstNotes must always be filled from the copy current in
 * lstBackups. okClick calls restore once and closes only when a backup path comes back.
 */
#include "frmRestoreNotes.h"

#include "platform/CaptionFit.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "reader/PageText.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace quill {

namespace {

// All sizes are in the dialog's own units; Inner leaves a 120 margin on each side, 10200 - 240 =
// 9960.
constexpr double Width = 10200;
constexpr double Inner = Width - 240;

QString madeText(const QDateTime &made)
{
    // One fixed pattern, used both in the list and in okClick's report.
    return made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A note's first line in a list row; the whole note is in the boxes below.
QString firstLine(const std::optional<QString> &note)
{
    // isNote decides what counts as a note, so a value it rejects reads "(no note)" just as a
    // missing one does.
    if (!isNote(note))
        return QStringLiteral("(no note)");
    const qsizetype end = note->indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    // Example: "Dear sir\nMore" gives "Dear sir ..."; a note of one line is shown whole.
    return end < 0 ? *note : note->first(end) + QStringLiteral(" ...");
}

QLabel *caption(QWidget *parent, const QString &name, const QString &text, double left, double top, double width)
{
    // The spoken name drops & and :, so "In the cop&y:" is read as "In the copy"; setText keeps
    // the & for the Alt-key mnemonic.
    auto *label = placedControl<QLabel>(parent, name, QString(text).remove(u'&').remove(u':'), left, top, width, 255);
    label->setText(text);
    return label;
}

QTreeWidget *list(QWidget *parent, const QString &name, const QString &spokenName, const QStringList &headings,
                  double top, double height)
{
    auto *shown = placedControl<QTreeWidget>(parent, name, spokenName, 120, top, Inner, height);
    shown->setHeaderLabels(headings);
    shown->setRootIsDecorated(false);
    shown->setUniformRowHeights(true);
    shown->setAllColumnsShowFocus(true);
    shown->setTextElideMode(Qt::ElideRight);
    return shown;
}

QPlainTextEdit *noteBox(QWidget *parent, const QString &name, const QString &spokenName, double left)
{
    // The two boxes split Inner with a 120 gap: each is 9960 / 2 - 60 = 4920 wide, the right one
    // starting at 120 + 4980 + 60 = 5160.
    auto *box = placedControl<QPlainTextEdit>(parent, name, spokenName, left, 5520, Inner / 2 - 60, 1620);
    box->setReadOnly(true);
    // Read by the keys too, and Tab goes on to the next control.
    box->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Strong focus together with tabChangesFocus lets a read-only box take the keyboard without
    // swallowing Tab.
    box->setFocusPolicy(Qt::StrongFocus);
    box->setTabChangesFocus(true);
    return box;
}

} // namespace

frmRestoreNotes::frmRestoreNotes(std::vector<BackupCopyNotes> copiesOfBook, Restore restoreNotes, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      copies(std::move(copiesOfBook)), restore(std::move(restoreNotes))
{
    setUpDialog(this, QStringLiteral("frmRestoreNotes"), QStringLiteral("Restore Notes"), Width, 8340);

    // Made in the order that Tab goes through them.
    lblBackups = caption(this, QStringLiteral("lblBackups"), QStringLiteral("&Backup copies of this book, newest first:"),
                         120, 120, Inner);
    lstBackups = list(this, QStringLiteral("lstBackups"), QStringLiteral("Backup copies of this book"),
                      {QStringLiteral("Made"), QStringLiteral("Notes"), QStringLiteral("Differing from the book now")},
                      420, 1860);
    // Only the first two columns are sized; the third takes what is left.
    lstBackups->setColumnWidth(0, toPixels(2700));
    lstBackups->setColumnWidth(1, toPixels(1200));
    lblBackups->setBuddy(lstBackups);
    // Rows are added in the order of copies, so a row's index is its index in copies, which
    // chosenCopy relies on.
    for (const BackupCopyNotes &copy : copies) {
        auto *row = new QTreeWidgetItem(lstBackups);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row->setText(0, madeText(copy.made));
        // An unreadable copy shows a dash and "cannot be read" instead of counts, which stay at
        // zero for it.
        row->setText(1, copy.problem ? QStringLiteral("-") : QString::number(copy.notes));
        row->setText(2, copy.problem ? QStringLiteral("cannot be read") : QString::number(copy.differing.size()));
    }

    lblNotes = caption(this, QStringLiteral("lblNotes"), QStringLiteral("&Notes of that copy that differ; the ticked ones are taken:"),
                       120, 2400, Inner);
    lstNotes = list(this, QStringLiteral("lstNotes"), QStringLiteral("Notes that differ"),
                    {QStringLiteral("Section"), QStringLiteral("In the book now"), QStringLiteral("In the copy")},
                    2700, 2400);
    // The two note columns share what is left after the section column: (9960 - 1800) / 2 = 4080
    // each.
    lstNotes->setColumnWidth(0, toPixels(1800));
    lstNotes->setColumnWidth(1, toPixels((Inner - 1800) / 2));
    lblNotes->setBuddy(lstNotes);

    lblNow = caption(this, QStringLiteral("lblNow"), QStringLiteral("In the book no&w:"), 120, 5220, Inner / 2 - 60);
    lblCopy = caption(this, QStringLiteral("lblCopy"), QStringLiteral("In the cop&y:"), 120 + Inner / 2 + 60, 5220,
                      Inner / 2 - 60);
    txtNow = noteBox(this, QStringLiteral("txtNow"), QStringLiteral("The note in the book now"), 120);
    txtCopy = noteBox(this, QStringLiteral("txtCopy"), QStringLiteral("The note in the copy"), 120 + Inner / 2 + 60);
    lblNow->setBuddy(txtNow);
    lblCopy->setBuddy(txtCopy);

    // Its name is its text, which says what the list leaves out.
    lblState = placedControl<QLabel>(this, QStringLiteral("lblState"), QString(), 120, 7200, Inner, 600);
    lblState->setWordWrap(true);

    cmdTickAll = placedButton(this, QStringLiteral("cmdTickAll"), QStringLiteral("Tick &All"), 120, 7860, 1440, 375);
    cmdUntickAll = placedButton(this, QStringLiteral("cmdUntickAll"), QStringLiteral("&Untick All"), 1680, 7860, 1440, 375);
    cmdOk = placedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&OK"), Width - 2760, 7860, 1200, 375);
    cmdCancel = placedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), Width - 1440, 7860, 1320, 375);
    cmdOk->setDefault(true);
    connect(cmdTickAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(cmdUntickAll, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(cmdOk, &QPushButton::clicked, this, &frmRestoreNotes::okClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject); // as Esc

    // These connections come before the first row is made current below, so that setCurrentItem
    // runs showCopy and fills the notes list.
    connect(lstBackups, &QTreeWidget::currentItemChanged, this, &frmRestoreNotes::showCopy);
    connect(lstNotes, &QTreeWidget::currentItemChanged, this, &frmRestoreNotes::showNote);
    // itemChanged fires on each tick or untick, keeping the ticked count in lblState current.
    connect(lstNotes, &QTreeWidget::itemChanged, this, &frmRestoreNotes::showState);

    // With no copies topLevelItem(0) is null and nothing is current; the constructor's callers are
    // expected to pass at least one copy.
    lstBackups->setCurrentItem(lstBackups->topLevelItem(0));
    lstBackups->setFocus();
    fitCaptions(this);
    CenterForm(this);
}

const BackupCopyNotes *frmRestoreNotes::chosenCopy() const
{
    const int index = lstBackups->indexOfTopLevelItem(lstBackups->currentItem());
    // No current row gives index -1 and so nullptr, which every caller checks before use.
    return index < 0 ? nullptr : &copies[size_t(index)];
}

void frmRestoreNotes::showCopy()
{
    // The list's signals are blocked while it is rebuilt, so neither showNote nor showState runs
    // once per row; both run once at the end instead.
    const QSignalBlocker filling(lstNotes);
    lstNotes->clear();
    if (const BackupCopyNotes *copy = chosenCopy()) {
        for (const DifferingNote &note : copy->differing) {
            auto *row = new QTreeWidgetItem(lstNotes);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Default ticks come from takenByDefault: ticked where the book has no note, unticked
            // where the reader must weigh two notes.
            row->setCheckState(0, note.takenByDefault() ? Qt::Checked : Qt::Unchecked);
            // A section with no place text is named by its ID, as in "ID 42".
            row->setText(0, note.place.isEmpty() ? QStringLiteral("ID %1").arg(note.ID) : note.place);
            row->setText(1, firstLine(note.inBook));
            row->setText(2, firstLine(note.inCopy));
        }
    }
    // For an unreadable copy, or one with nothing differing, the list is empty and the item null,
    // which showNote treats as no selection.
    lstNotes->setCurrentItem(lstNotes->topLevelItem(0));
    showNote();
    showState();
}

void frmRestoreNotes::showNote()
{
    const BackupCopyNotes *copy = chosenCopy();
    const int index = lstNotes->indexOfTopLevelItem(lstNotes->currentItem());
    if (!copy || index < 0) {
        txtNow->clear();
        txtCopy->clear();
        return;
    }
    // index is in range here because lstNotes was filled from this same copy's differing, one row
    // per entry.
    const DifferingNote &note = copy->differing[size_t(index)];
    // The book may hold no note there, but the copy always does, so only the book's side needs the
    // "(no note)" fallback.
    txtNow->setPlainText(isNote(note.inBook) ? boxText(*note.inBook) : QStringLiteral("(no note)"));
    txtCopy->setPlainText(boxText(note.inCopy));
}

void frmRestoreNotes::showState()
{
    const BackupCopyNotes *copy = chosenCopy();
    QStringList state;
    if (!copy) {
        lblState->clear();
        return;
    }
    // An unreadable copy also has an empty differing list, so its problem is tested before the
    // message that everything matches.
    if (copy->problem) {
        state << QStringLiteral("This copy cannot be read: %1").arg(*copy->problem);
    } else if (copy->differing.empty()) {
        state << QStringLiteral("Every note of this copy is in the book as it is now.");
    } else {
        int ticked = 0;
        // The count is read from the check boxes each time rather than kept, so it stays right
        // after Tick All, Space or a click alike.
        for (int i = 0; i < lstNotes->topLevelItemCount(); ++i)
            ticked += lstNotes->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
        state << QStringLiteral("%1 of %2 ticked (Space ticks or unticks). OK takes each ticked note from the copy, in "
                                "place of the book's.")
                     .arg(ticked)
                     .arg(copy->differing.size());
    }
    // The count of notes left out is added after whichever message came first, joined by a space.
    if (copy->sectionsGone > 0) {
        state << QStringLiteral("%1 of its notes are on sections the book no longer has, and are left out.")
                     .arg(copy->sectionsGone);
    }
    lblState->setText(state.join(u' '));
}

void frmRestoreNotes::tickAll(bool ticked)
{
    // Each setCheckState fires itemChanged, so showState runs once per row.
    for (int i = 0; i < lstNotes->topLevelItemCount(); ++i)
        lstNotes->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void frmRestoreNotes::okClick()
{
    const BackupCopyNotes *copy = chosenCopy();
    std::vector<DifferingNote> chosen;
    // A null copy skips the loop and leaves chosen empty, which ends in the message below.
    for (int i = 0; copy && i < lstNotes->topLevelItemCount(); ++i) {
        if (lstNotes->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(copy->differing[size_t(i)]);
    }
    if (chosen.empty()) {
        showMessage(QStringLiteral("No note is ticked, so there is nothing to take from this copy."));
        return;
    }
    const ChangesWritten written = restore(chosen);
    // An empty backupPath is taken as nothing written: the dialog stays open with the ticks as
    // they were.
    if (written.backupPath.isEmpty()) {
        // Nothing changed: the reader may try again, or another copy.
        showMessage(QStringLiteral("No note was taken from the copy, because %1. The book is as it was.")
                        .arg(written.problem.value_or(QStringLiteral("the book file would not take them"))),
                    MessageIcon::Exclamation);
        return;
    }
    QString told = QStringLiteral("%1 taken from the backup copy of %2.")
                       .arg(written.written == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(written.written),
                            madeText(copy->made));
    if (const QString detail = changesWrittenDetail(written); !detail.isEmpty())
        told += QStringLiteral("\r\n\r\n") + detail;
    // When fewer notes were written than asked for, the report adds the notesKeptInMemory text.
    if (written.written < written.toWrite)
        told += QStringLiteral("\r\n") + notesKeptInMemory();
    // In Qt, close() on a visible dialog ends it through reject(), so its result is Rejected even
    // after notes were written.
    close();
    showMessage(told);
}

} // namespace quill
