// Any file as the settings file: the program reads it, writes its own keys into it and saves it
// whole, as at shut-down. What it reads must lie in range; a second run must read back what the
// first wrote and save the very same bytes, so that nothing in the file grows from run to run.
#include "FuzzCheck.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "platform/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace quill;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "the saved file cannot be read");
    return file.readAll();
}

void checkInRange(const DisplaySettingsRecord &display)
{
    check(display.FontSize >= SmallestFontSize && display.FontSize <= LargestFontSize, "font size in range");
    check(display.ParagraphsPerPage >= LowestParagraphsPerPage && display.ParagraphsPerPage <= HighestParagraphsPerPage,
          "sections per page in range");
    check(display.ForeColor <= 0xFFFFFF && display.BackColor <= 0xFFFFFF, "colours in range");
    check(!display.FontName.trimmed().isEmpty(), "a font name");
}

ProgramState runOnce(const QString &path)
{
    SettingsFile file(path);
    check(file.load(), "the file cannot be loaded");
    ProgramState state;
    readSettings(file, state);
    checkInRange(state.DisplaySettings);
    writeSettings(state, file);
    check(file.save(), "the file cannot be saved");
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kzrn.conf"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const ProgramState first = runOnce(path);
    const QByteArray firstSave = contents(path);
    const ProgramState second = runOnce(path);
    const DisplaySettingsRecord &a = first.DisplaySettings;
    const DisplaySettingsRecord &b = second.DisplaySettings;
    const BookmarkSlots &marksA = first.bookmarks;
    const BookmarkSlots &marksB = second.bookmarks;
    check(a.FontName == b.FontName && a.FontSize == b.FontSize && a.FontBold == b.FontBold
              && a.FontItalic == b.FontItalic && a.ParagraphsPerPage == b.ParagraphsPerPage
              && a.ForeColor == b.ForeColor && a.BackColor == b.BackColor && a.NoteHeight == b.NoteHeight
              && a.ViewNote == b.ViewNote && first.feast.CommunityName == second.feast.CommunityName
              && marksA.BookmarkText == marksB.BookmarkText && marksA.BookmarkSection == marksB.BookmarkSection
              && marksA.BookmarkPage == marksB.BookmarkPage && marksA.BookmarkID == marksB.BookmarkID,
          "the second run reads back what the first wrote");
    check(contents(path) == firstSave, "a second save changes the file", firstSave.toStdString());
    return 0;
}
