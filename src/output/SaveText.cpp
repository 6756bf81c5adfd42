/*
 * Does the saving that asks first: overwriteConfirmed asks the question only when a file already
 * exists. saveTextFile sets up cdlPrint and shows its save dialog, then checks the chosen path,
 * asks before replacing a file and writes it, telling the reader of each refusal or failure.
 */
#include "SaveText.h"

#include "TextFile.h"
#include "platform/CommonDialog.h"
#include "platform/FileExists.h"
#include "platform/MessageBox.h"
#include "platform/WriteTarget.h"

namespace quill {

bool overwriteConfirmed(const QString &path)
{
    // The || stops early, so nothing is asked when no file exists.
    return !FileExists(path)
           || showMessage(QStringLiteral("File Exists. Overwrite it?"), MessageIcon::Question, MessageButtons::YesNo)
                  == MessageAnswer::Yes;
}

std::optional<QString> saveTextFile(CommonDialog &cdlPrint, const QString &title, const QString &text,
                                    const QString &openBook, TextEncoding encoding)
{
    cdlPrint.Filter = QStringLiteral("Text File (*.txt)|*.txt");
    cdlPrint.InitDir = QStringLiteral("c:\\");
    // With CancelError set, a cancelled dialog throws DialogCancelled. The throw is caught below,
    // which leaves written empty.
    cdlPrint.CancelError = true;
    cdlPrint.DialogTitle = title;
    std::optional<QString> written;
    try {
        cdlPrint.ShowSave();
        const QString path = cdlPrint.FileName;
        if (const auto refusal = refusedWriteTarget(path, openBook)) {
            showMessage(QStringLiteral("Nothing was saved: ") + *refusal, MessageIcon::Exclamation);
        } else if (overwriteConfirmed(path)) {
            if (const auto failure = writeTextFile(path, text, encoding, openBook))
                showMessage(QStringLiteral("Nothing was saved: the file %1 could not be written (%2).").arg(path, *failure),
                            MessageIcon::Exclamation);
            else
                written = path;
        }
    } catch (const DialogCancelled &) {
    }
    // Reset on every path, cancelled or not.
    cdlPrint.CancelError = false;
    return written;
}

} // namespace quill
