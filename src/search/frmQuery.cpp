/*
 * Lets the reader narrow the main window's record store to the sections matching up to seven
 * terms. The terms come from, and on hiding go back to, an array the owner keeps, so a dialog
 * opened afresh shows them again. OK builds the statement, checks every term, points the store at
 * the statement under the QueryActive flag, and hands the results to the QueryView as a headers
 * index or a page. Any StoreError on the way gives the store the whole book back and keeps the
 * dialog open.
 */
#include "frmQuery.h"

#include "QueryView.h"
#include "platform/BusyPointer.h"
#include "platform/Controls.h"
#include "platform/KeepInFront.h"
#include "platform/MessageBox.h"
#include "reader/ReadingFlags.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace quill {

namespace {

// Rows are 420 units apart from 720 down: the third term (i = 2) sits at 1560, with its row's
// joiner beside it.
constexpr double RowHeight = 420;
constexpr double FirstRowTop = 720;

} // namespace

frmQuery::frmQuery(RecordStore &store, ReadingFlags &flags, std::array<QString, QueryTermCount> &QueryTerms,
                   QueryView &view, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store(store), flags(flags), QueryTerms(QueryTerms), view(view)
{
    setUpDialog(this, QStringLiteral("frmQuery"), QStringLiteral("Query to view only certain paragraphs"), 6240, 4560);

    auto *frame = new QGroupBox(QStringLiteral("Enter text(s) to search for"), this);
    frame->setObjectName(QStringLiteral("fraQuery"));
    placeInUnits(frame, 120, 120, 6000, 3780);

    const QString headerCaption = QStringLiteral("View results in a header index (Like a list)");
    chkHeader = placedControl<QCheckBox>(frame, QStringLiteral("chkHeader"), headerCaption, 240, 300, 5520, 300);
    chkHeader->setText(headerCaption);

    for (int i = 0; i < QueryTermCount; ++i) {
        txtQuery[size_t(i)] = placedControl<QLineEdit>(frame, controlName("txtQuery", i),
                                                       QStringLiteral("Term %1").arg(i + 1), 1320,
                                                       FirstRowTop + i * RowHeight, 4440, 315);
        // The dialog's eventFilter selects a term's whole text when the box takes the focus.
        txtQuery[size_t(i)]->installEventFilter(this);
    }
    for (int k = 1; k <= QueryJoinerCount; ++k) {
        // Joiner k-1 is placed on row k, level with the term it joins to the ones above.
        QComboBox *joiner = cboAndOr[size_t(k - 1)] =
            placedControl<QComboBox>(frame, controlName("cboAndOr", k - 1), QStringLiteral("Joiner %1").arg(k), 240,
                                     FirstRowTop + k * RowHeight, 960, 315);
        joiner->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
        // Tab goes from a term to the next row's joiner and then to that row's term, following the
        // order the statement reads in.
        setTabOrder(txtQuery[size_t(k - 1)], joiner);
        setTabOrder(joiner, txtQuery[size_t(k)]);
    }

    const QString captions[] = {QStringLiteral("&OK"), QStringLiteral("Clear &Form"), QStringLiteral("&Cancel")};
    for (int i = 0; i < 3; ++i)
        cmdQuery[size_t(i)] = placedButton(this, controlName("cmdQuery", i), captions[i], 1800 + i * 1440, 4020, 1320, 375);
    cmdQuery[0]->setDefault(true);
    connect(cmdQuery[0], &QPushButton::clicked, this, &frmQuery::DisplaySQLResults);
    connect(cmdQuery[1], &QPushButton::clicked, this, &frmQuery::clearForm);
    connect(cmdQuery[2], &QPushButton::clicked, this, &QDialog::reject);
    // Cancel and Esc give the main window back its focus; the record store is not touched.
    connect(this, &QDialog::rejected, this, [this] { this->view.returnToReading(); });

    // Clicking another window of the program closes the dialog, keeping its terms, and opens it
    // afresh in front; not while OK is opening the windows that show the results.
    whenAnotherWindowIsActivated(this, [this] {
        if (runningQuery || !isVisible())
            return;
        // accept rather than reject, so the rejected handler does not hand the focus back to the
        // reading view while the dialog reopens.
        accept();
        this->view.openQuery();
    });

    CenterForm(this);
    // The boxes are filled from the kept terms.
    for (int i = 0; i < QueryTermCount; ++i)
        txtQuery[size_t(i)]->setText(QueryTerms[size_t(i)]);
    // The reader opens the dialog to type a term.
    txtQuery[0]->setFocus();
}

std::optional<QString> frmQuery::MakeSQLString()
{
    std::array<QString, QueryTermCount> terms;
    std::array<QString, QueryJoinerCount> joiners;
    for (int i = 0; i < QueryTermCount; ++i)
        terms[size_t(i)] = txtQuery[size_t(i)]->text();
    for (int k = 0; k < QueryJoinerCount; ++k)
        joiners[size_t(k)] = cboAndOr[size_t(k)]->currentText();
    const auto statement = queryStatement(terms, joiners);
    // With no statement the reader is told to fill the first box, and that box gets the focus.
    if (!statement) {
        showMessage(QStringLiteral("Please enter some text to look for in at least the first text box."));
        txtQuery[0]->setFocus();
    }
    return statement;
}

void frmQuery::DisplaySQLResults()
{
    const auto statement = MakeSQLString();
    if (!statement)
        return;
    // A term that cannot stand in the statement is named, and nothing is run; the dialog stays
    // open for the correction.
    for (const QLineEdit *term : txtQuery) {
        if (const auto problem = queryTermProblem(term->text())) {
            showMessage(QStringLiteral("Error in Displaying Query: \n\nThe term \"%1\" %2.").arg(term->text(), *problem),
                        MessageIcon::None);
            return;
        }
    }
    // Set before the windows below open, so that their activation does not close and reopen this
    // dialog.
    runningQuery = true;
    try {
        BusyPointer busy;
        // The flag is set before the record source changes, so the repositioning this causes is
        // read as a query's results.
        flags.QueryActive = true;
        store.setRecordSource(*statement);
        store.refresh();
        // Each composed page then selects the first term.
        view.setFindText(txtQuery[0]->text());
        if (chkHeader->isChecked()) {
            // With "Clear" no count is shown, as the headers index gives its own count in its
            // caption.
            ShowNumberFound(QStringLiteral("Clear"));
            view.showHeaders();
        } else {
            store.moveLast();
            ShowNumberFound(QString());
        }
        // The record source reads tblMain again when something in between gave the whole book
        // back, as the headers index does after a StoreError, so the reading view has to show the
        // restored book.
        if (store.recordSource() == QLatin1String("tblMain")) {
            view.setFindText(txtQuery[0]->text());
            view.showPage();
        }
        store.moveFirst();
    } catch (const StoreError &error) {
        // The dialog stays open for a correction; the main window gets the whole book back
        // meanwhile, so that it stays usable.
        runningQuery = false;
        // The store's own message follows the heading, so the reader sees what the store turned
        // down.
        showMessage(QStringLiteral("Error in Displaying Query: \n\n") + error.message(), MessageIcon::None);
        flags.QueryActive = false;
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        return;
    }
    accept();
}

void frmQuery::ShowNumberFound(const QString &mode)
{
    // No count is shown while the store holds the whole book, or when the caller asks for none.
    if (store.recordSource() == QLatin1String("tblMain") || mode == QLatin1String("Clear"))
        return;
    showMessage(QStringLiteral("Query Results:\r\n\r\nThere were %1 paragraph/sections found.\r\n\r\n"
                               "To see a nice list of their headers choose the VIEW menu then the HEADERS INDEX option.")
                    .arg(store.recordCount()));
}

void frmQuery::clearForm()
{
    for (QLineEdit *term : txtQuery)
        term->clear();
    for (QComboBox *joiner : cboAndOr)
        joiner->setCurrentIndex(1);
}

void frmQuery::hideEvent(QHideEvent *event)
{
    // Every way of closing hides the dialog first; the terms are kept for the next opening.
    for (int i = 0; i < QueryTermCount; ++i)
        QueryTerms[size_t(i)] = txtQuery[size_t(i)]->text();
    QDialog::hideEvent(event);
}


bool frmQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *term = qobject_cast<QLineEdit *>(watched))
            term->selectAll();
    }
    // The event is passed on, not consumed, so the box still takes the focus as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace quill
