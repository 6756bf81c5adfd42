/*
 * Runs a five-step dialog that collects an assembly name, a Feast, a number of writings and a
 * one-word theme, then prints or saves the chosen writings. The five group boxes share one place,
 * and goToStep shows only the current one, with numbered Next and Previous buttons moving between
 * them. Next on step 4 searches datFeast for sections holding the theme and opens a frmFeastSelect
 * window. That window reads the same datFeast, fills the shared FeastState's writings and returns
 * the wizard to step 5. The FeastState and the print dialog are held by reference, so the caller
 * must keep both alive as long as the wizard.
 */
#include "frmFeast.h"

#include "FeastText.h"
#include "frmFeastSelect.h"
#include "output/PrintCommand.h"
#include "output/SaveText.h"
#include "platform/BusyPointer.h"
#include "platform/CaptionFit.h"
#include "platform/CommonDialog.h"
#include "platform/ControlFont.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Today.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quill {

namespace {

// Designed places, in layout units.
constexpr double FrameLeft = 1000;
constexpr double FrameTop = 105;
constexpr double ButtonWidth = 1065;
constexpr double ButtonHeight = 435;
// Previous and Print share PreviousLeft, while Next, Save and Cancel share NextLeft, so each
// column lines up from step to step.
constexpr double PreviousLeft = 840;
constexpr double NextLeft = 1995;
constexpr double ButtonRowTop = 1575;
// A prompt runs from PromptTop down to InputTop, where the step's input control begins, so it is
// InputTop - PromptTop = 630 tall.
constexpr double PromptTop = 315;
constexpr double InputTop = 945;
constexpr double StepLabelFontPoints = 13.5;

// Makes one of the two white-on-blue labels at the dialog's left: 855 wide from 105, so it ends at
// 960, short of the step frames' left edge at 1000.
QLabel *stepLabel(QWidget *parent, const QString &name, const QString &text, double top)
{
    auto *label = placedControl<QLabel>(parent, name, text, 105, top, 855, 435);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    // Without filling its background, the label would not paint the blue Window colour set below.
    label->setAutoFillBackground(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, Qt::blue);
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setFont(controlFont(StepLabelFontPoints));
    return label;
}

// Adds a wrapping prompt with the same margin on both sides of the frame. A frame is 3270 wide, so
// left 105 gives width 3060 and left 210 gives 2850.
void addPrompt(QGroupBox *frame, double left, const QString &text)
{
    auto *prompt = placedControl<QLabel>(frame, frame->objectName() + QStringLiteral("Prompt"), text, left, PromptTop,
                                         3270 - 2 * left, InputTop - PromptTop);
    prompt->setText(text);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

} // namespace

frmFeast::frmFeast(const QString &databaseName, FeastState &state, CommonDialog &cdlPrint, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state(state), cdlPrint(cdlPrint)
{
    // The dialog is 4365 by 2310 units; the two step labels sit at tops 210 and 630, to the left
    // of the frames.
    setUpDialog(this, QStringLiteral("frmFeast"), QStringLiteral("19-Day Feast Preparation Wizard"), 4365, 2310);
    lblStep = stepLabel(this, QStringLiteral("lblStep"), QStringLiteral("Step"), 210);
    lblStepNumber = stepLabel(this, QStringLiteral("lblStepNumber"), QString(), 630);
    // Every button must exist before the loop below, which finds them among the dialog's children.
    buildSteps();
    // None of the wizard's buttons is pressed by Enter: Enter in a box does only what the box does
    // with it, and never prints or saves what the reader did not ask for.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // datFeast starts on the whole table; FindFeastWrittings later points it at a search, and back
    // at tblMain when the search finds nothing.
    datFeast.setDatabaseName(databaseName);
    datFeast.setRecordSource(QStringLiteral("tblMain"));
    datFeast.refresh();

    // With the cursor at the end, typing goes after the name already kept.
    txtCommunityName->setPlainText(state.CommunityName);
    txtCommunityName->moveCursor(QTextCursor::End);
    // printWritings looks the chosen name up in FeastNames by this combobox's index, so the lines
    // must stay in the same order as FeastNames.
    cmbFeastname->addItems(feastListEntries(state.FeastNames, state.FeastDates));
    for (int number = 1; number <= FeastCount; ++number)
        cmbNumber->addItem(QString::number(number));
    // Item n of cmbNumber sits at index n - 1, so this selects DefaultWritingCount itself;
    // FindFeastWrittings reads the count back as index + 1.
    cmbNumber->setCurrentIndex(DefaultWritingCount - 1);
    cmbFeastname->setCurrentIndex(defaultFeastIndex(state.FeastDates, today()));
    goToStep(1);

    // Captions are fitted before the frames are measured, so the common size below includes any
    // growth.
    fitCaptions(this);
    // The steps take turns in one place, so each is as large as the largest.
    QSize stepSize;
    for (QGroupBox *frame : famFeast)
        stepSize = stepSize.expandedTo(frame->size());
    for (QGroupBox *frame : famFeast)
        frame->resize(stepSize);
    // Centred only once the frames have their final size.
    CenterForm(this);
}

void frmFeast::buildSteps()
{
    // Captions in step order: frame i is step i + 1.
    const QString captions[] = {QStringLiteral("Community Name"), QStringLiteral("Feast Name"),
                                QStringLiteral("How Many Writings to Use"), QStringLiteral("Topic for this Feast"),
                                QStringLiteral("Output")};
    for (int i = 0; i < FeastStepCount; ++i) {
        auto *frame = famFeast[size_t(i)] = new QGroupBox(captions[i], this);
        frame->setObjectName(controlName("famFeast", i));
        frame->setAccessibleName(captions[i]);
        // Every frame gets the same place and size; only SetStep's show and hide tell them apart.
        placeInUnits(frame, FrameLeft, FrameTop, 3270, 2115);
    }

    addPrompt(famFeast[0], 105,
              QStringLiteral("Please enter the name of the Assembly administering this Feast. eg 'Local Spiritual "
                             "Assembly of the Ormunds of London'"));
    txtCommunityName = placedControl<QPlainTextEdit>(famFeast[0], QStringLiteral("txtCommunityName"),
                                                     QStringLiteral("Community Name"), 105, InputTop, 2955, 540);
    // Tab moves on to the next control instead of typing a tab into the name.
    txtCommunityName->setTabChangesFocus(true);

    addPrompt(famFeast[1], 105, QStringLiteral("Please choose the name of the Feast."));
    cmbFeastname = placedControl<QComboBox>(famFeast[1], QStringLiteral("cmbFeastname"), QStringLiteral("Feast"), 630,
                                            InputTop, 2430, 315);

    addPrompt(famFeast[2], 105,
              QStringLiteral("How many Writings would you like to use? You will be able to change this later if you "
                             "wish."));
    cmbNumber = placedControl<QComboBox>(famFeast[2], QStringLiteral("cmbNumber"), QStringLiteral("Number of Writings"),
                                         840, InputTop, 1380, 315);

    addPrompt(famFeast[3], 210,
              QStringLiteral("Enter ONE word describing a theme for the Writings to be selected. eg 'unity'"));
    txtConcept = placedControl<QLineEdit>(famFeast[3], QStringLiteral("txtConcept"), QStringLiteral("Theme"), 210,
                                          InputTop, 2850, 330);

    addPrompt(famFeast[4], 105,
              QStringLiteral("How would you like to output the Writings you chose? SAVE TO DISK is strongly "
                             "recommended as it gives you more control."));
    // Alt+P is Previous on every step, so Print is Alt+R.
    const QString outputCaptions[] = {QStringLiteral("P&rint"), QStringLiteral("&Save to Disk")};
    // Print (index 0) sits in the Previous column and Save (index 1) in the Next column, both at
    // top 1050, above the step's button row.
    for (int i = 0; i < 2; ++i) {
        cmdOutput[size_t(i)] = placedButton(famFeast[4], controlName("cmdOutput", i), outputCaptions[i],
                                            i == 0 ? PreviousLeft : NextLeft, 1050, ButtonWidth, ButtonHeight);
        // Each button passes its own index, which cmdOutputClick uses to choose between print and
        // save.
        connect(cmdOutput[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdOutputClick(i); });
    }

    // Next k sits on step k + 1; Previous k on step k + 2.
    for (int i = 0; i < 4; ++i) {
        cmdNext[size_t(i)] = placedButton(famFeast[size_t(i)], controlName("cmdNext", i), QStringLiteral(">> &Next"),
                                          NextLeft, ButtonRowTop, ButtonWidth, ButtonHeight);
        connect(cmdNext[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdNextClick(i); });
        cmdPrevious[size_t(i)] = placedButton(famFeast[size_t(i + 1)], controlName("cmdPrevious", i),
                                              QStringLiteral("<< &Previous"), PreviousLeft, ButtonRowTop, ButtonWidth,
                                              ButtonHeight);
        connect(cmdPrevious[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdPreviousClick(i); });
    }
    // Step 5 has no Next, so Cancel takes Next's place in the button row.
    cmdcancel = placedButton(famFeast[4], QStringLiteral("cmdcancel"), QStringLiteral("&Cancel"), NextLeft,
                             ButtonRowTop, ButtonWidth, ButtonHeight);
    // Cancel only closes the wizard; whatever is already kept in FeastState, such as the community
    // name taken at step 1, stays.
    connect(cmdcancel, &QPushButton::clicked, this, &QWidget::close);
}

// Shows step StepNumber (1 to 5) and hides the rest. frmFeastSelect sets StepNumber and calls this
// directly, so it cannot rely on goToStep having run.
void frmFeast::SetStep()
{
    // StepNumber 3, for example, reads "3 of 5".
    lblStepNumber->setText(QString::number(StepNumber) + QStringLiteral(" of 5"));
    // The steps not on show are hidden, not only out of sight: their controls take no keys, no
    // Tab stops at them and their shortcuts do not clash with those of the step on show.
    QGroupBox *shown = famFeast[size_t(StepNumber - 1)];
    shown->show();
    for (QGroupBox *frame : famFeast) {
        if (frame != shown)
            frame->hide();
    }
    // The keys go on in the step now on show, at its first control.
    for (QWidget *next = shown->nextInFocusChain(); next != shown; next = next->nextInFocusChain()) {
        // The chain is walked until it comes back round to the frame. The first enabled descendant
        // that accepts Tab takes the focus, and if none does, the focus stays where it was.
        if (shown->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void frmFeast::goToStep(int step)
{
    StepNumber = step;
    SetStep();
}

// index is the Next button's number, one less than its step. Each case keeps or checks that step's
// input and moves on, but index 3, on step 4, leads to the search and the selection window instead
// of a further step.
void frmFeast::cmdNextClick(int index)
{
    switch (index) {
    case 0:
        state.CommunityName = txtCommunityName->toPlainText();
        emit communityNameChanged(state.CommunityName);
        goToStep(2);
        break;
    case 1:
        goToStep(3);
        break;
    case 2:
        goToStep(4);
        // The theme box is focused explicitly, after the step has chosen its own first control.
        txtConcept->setFocus();
        break;
    default:
        // A blank or space-only theme stops here, before any search, and the wizard stays on step
        // 4.
        if (txtConcept->text().trimmed().isEmpty()) {
            showMessage(QStringLiteral("Please enter a concept or theme for this Feast."));
            txtConcept->setFocus();
            return;
        }
        // On a false return, the reader has already been told why or has declined.
        if (!FindFeastWrittings())
            return;
        // selection is a QPointer and the window deletes itself on close, so the pointer becomes
        // null once the window is closed.
        selection = new frmFeastSelect(*this, state);
        showActive(selection);
        break;
    }
}

// Previous k sits on step k + 2 and goes back one step, to k + 1: Previous 0, on step 2, returns
// to step 1.
void frmFeast::cmdPreviousClick(int index)
{
    goToStep(index + 1);
}

// Returns true when datFeast holds the theme's sections and the reader accepts how many there are.
// Each false return follows a message or the reader's No.
bool frmFeast::FindFeastWrittings()
{
    // A selection window still open lists the sections of an earlier search, which its OK could
    // no longer find.
    if (selection)
        selection->close();
    const QString theme = txtConcept->text().trimmed();
    // feastThemeProblem gives a message for a theme it will not search with, and then nothing is
    // searched.
    if (const auto problem = feastThemeProblem(theme)) {
        showMessage(*problem);
        txtConcept->setFocus();
        return false;
    }
    {
        // The busy pointer ends with this block, before any message box appears.
        BusyPointer busy;
        datFeast.setRecordSource(feastSearchStatement(theme));
        datFeast.refresh();
    }
    // Being before the first and after the last record at once means the search gave no records,
    // so the store goes back to the whole table.
    if (datFeast.eof() && datFeast.bof()) {
        showMessage(QStringLiteral("Sorry, there were no sections containing your text."));
        datFeast.setRecordSource(QStringLiteral("tblMain"));
        datFeast.refresh();
        txtConcept->setFocus();
        return false;
    }
    datFeast.moveLast();
    const int found = datFeast.recordCount();
    // Index + 1 is the count chosen at step 3.
    const int requested = cmbNumber->currentIndex() + 1;
    // When fewer are found than were asked for, the reader chooses: Yes goes on with those found,
    // No stays on step 4. For example, 3 found against 5 asked for asks the question, while 7
    // found against 5 does not.
    if (found < requested
        && showMessage(fewerWritingsQuestion(found, requested), MessageIcon::Question, MessageButtons::YesNo)
               == MessageAnswer::No)
        return false;
    return true;
}

// Print leaves the wizard open for another copy or a save; Save closes it whether or not a file
// was written.
void frmFeast::cmdOutputClick(int index)
{
    if (index == 0) {
        printWritings();
        return;
    }
    savetofile();
    close();
}

void frmFeast::printWritings()
{
    // QList::value gives an empty name for an index out of range, such as -1 from an empty
    // combobox.
    printTexts(cdlPrint, feastPrintTitle(state.FeastNames.value(cmbFeastname->currentIndex())), state.FeastWritings,
               QStringLiteral("your writings"));
}

void frmFeast::savetofile()
{
    // saveTextFile yields a path only when a file was written, and only then is the reader told
    // where it is.
    const auto saved = saveTextFile(cdlPrint, QStringLiteral("Save Feast Writings"), feastFileText(state.FeastWritings),
                                    datFeast.databaseName());
    if (saved)
        showMessage(QStringLiteral("Done. Now exit this program and go to your copy of Microsoft Word, or Lotus Word "
                                   "Pro, or WordPerfect etc. and load the file: \r\n\r\n")
                    + QFileInfo(*saved).absoluteFilePath() + QStringLiteral(" to edit it."));
}

void frmFeast::keyPressEvent(QKeyEvent *event)
{
    // The wizard has no cancel key: Esc does not close it.
    if (event->key() == Qt::Key_Escape)
        return;
    // Every other key gets the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

} // namespace quill
