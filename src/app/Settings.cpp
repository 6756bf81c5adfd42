/*
 * Moves the program's settings between ProgramState and the settings file: one Settings group,
 * with a key per field and four keys per bookmark slot. Reading is forgiving, because each key
 * falls back to its default when it is absent, unreadable or out of range. SaveSettings loads the
 * file before writing, so keys it does not know survive. SaveCommunityName and SaveHiddenNotesTold
 * write one key each and give up when the file cannot be loaded.
 */
#include "Settings.h"

#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <limits>
#include <unistd.h>

namespace quill {

namespace {

const QString Group = QStringLiteral("Settings");
// A stored colour above this falls back to the default.
constexpr uint32_t LargestColour = 0xFFFFFF;

// Example: a stored FontSize of " 12 " is trimmed and read as 12, and kept only if it lies between
// lowest and highest; twelve, or a number outside the range, gives the fallback. The range is
// checked in long long before narrowing to Number, so an out-of-range value is never cut down to
// fit.
template <typename Number>
Number readNumber(const SettingsFile &file, const QString &key, Number fallback, long long lowest,
                  long long highest)
{
    const auto stored = file.value(Group, key);
    if (!stored)
        return fallback;
    bool ok = false;
    const long long number = stored->trimmed().toLongLong(&ok);
    return ok && number >= lowest && number <= highest ? Number(number) : fallback;
}

// The range is the whole of int16_t, so only a value that is not a number, or one such as 40000,
// falls back.
int16_t readShort(const SettingsFile &file, const QString &key, int16_t fallback)
{
    return readNumber<int16_t>(file, key, fallback, std::numeric_limits<int16_t>::min(),
                               std::numeric_limits<int16_t>::max());
}

// Truth values are stored as -1 and 0; any other whole number counts as its truth, as does
// True or False in any letter case.
bool readTruth(const SettingsFile &file, const QString &key, bool fallback)
{
    const auto stored = file.value(Group, key);
    if (!stored)
        return fallback;
    // Example: TRUE gives true, -1 and 2 give true, 0 gives false, and yes gives the fallback.
    const QString text = stored->trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number != 0 : fallback;
}

// The form written for FontBold and FontItalic, which readTruth reads back.
QString truthNumber(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Example: BookMarkText with slot 3 gives BookMarkText3.
QString slotKey(const char *name, int slot)
{
    return QLatin1String(name) + QString::number(slot);
}

} // namespace

void readSettings(const SettingsFile &file, ProgramState &state)
{
    const DisplaySettingsRecord defaults;
    DisplaySettingsRecord &display = state.DisplaySettings;
    // A name that is only spaces counts as none and takes the default.
    display.FontName = file.value(Group, "FontName").value_or(defaults.FontName);
    if (display.FontName.trimmed().isEmpty())
        display.FontName = defaults.FontName;
    display.FontSize = readNumber<int16_t>(file, "FontSize", defaults.FontSize, SmallestFontSize, LargestFontSize);
    display.FontBold = readTruth(file, "FontBold", defaults.FontBold);
    display.FontItalic = readTruth(file, "FontItalic", defaults.FontItalic);
    display.ParagraphsPerPage = readNumber<int16_t>(file, "ParagraphsPerPage", defaults.ParagraphsPerPage,
                                                    LowestParagraphsPerPage, HighestParagraphsPerPage);
    display.ForeColor = readNumber<uint32_t>(file, "ForeColor", defaults.ForeColor, 0, LargestColour);
    display.BackColor = readNumber<uint32_t>(file, "BackColor", defaults.BackColor, 0, LargestColour);
    display.NoteHeight = readShort(file, "NoteHeight", defaults.NoteHeight);
    display.ViewNote = readTruth(file, "ViewNote", defaults.ViewNote);
    // An absent CommunityName takes the one that a fresh FeastState starts with.
    state.feast.CommunityName = file.value(Group, "CommunityName").value_or(FeastState().CommunityName);
    // An absent bookmark key leaves that slot empty rather than keeping what the state held
    // before.
    for (int slot = 0; slot < BookmarkSlotCount; ++slot) {
        state.bookmarks.BookmarkText[slot] = file.value(Group, slotKey("BookMarkText", slot)).value_or(QString());
        state.bookmarks.BookmarkSection[slot] = file.value(Group, slotKey("BookMarkSection", slot)).value_or(QString());
        state.bookmarks.BookmarkPage[slot] = file.value(Group, slotKey("BookMarkPage", slot)).value_or(QString());
        state.bookmarks.BookmarkID[slot] = file.value(Group, slotKey("BookMarkID", slot)).value_or(QString());
    }
}

void writeSettings(const ProgramState &state, SettingsFile &file)
{
    const DisplaySettingsRecord &display = state.DisplaySettings;
    file.setValue(Group, "ForeColor", QString::number(display.ForeColor));
    file.setValue(Group, "BackColor", QString::number(display.BackColor));
    file.setValue(Group, "FontName", display.FontName);
    file.setValue(Group, "FontSize", QString::number(display.FontSize));
    file.setValue(Group, "FontBold", truthNumber(display.FontBold));
    file.setValue(Group, "FontItalic", truthNumber(display.FontItalic));
    file.setValue(Group, "ParagraphsPerPage", QString::number(display.ParagraphsPerPage));
    file.setValue(Group, "NoteHeight", QString::number(display.NoteHeight));
    // ViewNote is written as True or False, unlike the other truths; readTruth accepts both forms.
    file.setValue(Group, "ViewNote", display.ViewNote ? QStringLiteral("True") : QStringLiteral("False"));
    file.setValue(Group, "CommunityName", state.feast.CommunityName);
    for (int slot = 0; slot < BookmarkSlotCount; ++slot) {
        file.setValue(Group, slotKey("BookMarkText", slot), state.bookmarks.BookmarkText[slot]);
        file.setValue(Group, slotKey("BookMarkSection", slot), state.bookmarks.BookmarkSection[slot]);
        file.setValue(Group, slotKey("BookMarkPage", slot), state.bookmarks.BookmarkPage[slot]);
        file.setValue(Group, slotKey("BookMarkID", slot), state.bookmarks.BookmarkID[slot]);
    }
}

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kzrn/kzrn.conf");
}

void LoadSettings(ProgramState &state)
{
    SettingsFile file(settingsFilePath());
    file.load();
    readSettings(file, state);
}

std::optional<QString> SaveSettings(const ProgramState &state)
{
    // Read first, so that keys this program does not know survive.
    SettingsFile file(settingsFilePath());
    file.load();
    writeSettings(state, file);
    const bool saved = file.save();
    QCoreApplication::processEvents();
    if (saved)
        return std::nullopt;
    // When saving failed, access with W_OK tells whether the fault lies with the folder or with
    // the file itself.
    const QString folder = QFileInfo(file.path()).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0
               ? QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder))
               : QStringLiteral("the file %1 cannot be written").arg(QDir::toNativeSeparators(file.path()));
}

namespace {

// Writes one key at once. A file that is there but cannot be read is not replaced by one that
// holds this key only.
void saveAlone(const char *key, const QString &value)
{
    SettingsFile file(settingsFilePath());
    if (!file.load())
        return;
    file.setValue(Group, key, value);
    file.save();
}

} // namespace

void SaveCommunityName(const QString &name)
{
    saveAlone("CommunityName", name);
}

QString hiddenNotesTold()
{
    SettingsFile file(settingsFilePath());
    file.load();
    // Empty when the key was never written.
    return file.value(Group, "HiddenNotesTold").value_or(QString());
}

void SaveHiddenNotesTold(const QString &told)
{
    saveAlone("HiddenNotesTold", told);
}

} // namespace quill
