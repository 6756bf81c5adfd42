#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

// A small INI file: [groups] of key=value lines. Keys are found in any letter case; lines and
// groups the program does not set are kept as they were when the file is written again. Values that would
// not survive a plain line (blanks at either end, line breaks, quotes) are written in double
// quotes with backslash escapes.
class SettingsFile {
public:
    explicit SettingsFile(QString path);

    // Reads the file; a missing file reads as empty. Returns false when it exists but cannot
    // be read.
    bool load();
    // Writes the whole file at once, so a failure leaves the old file as it was.
    bool save() const;

    std::optional<QString> value(const QString &group, const QString &key) const;
    void setValue(const QString &group, const QString &key, const QString &value);

    const QString &path() const { return filePath; }

private:
    // Lines are kept as they were read until the program sets their value, so that what it did
    // not write (comments, foreign keys, bytes that are not UTF-8) is saved unchanged and never
    // grows from save to save.
    struct Entry {
        QString key; // empty for a line that holds no key: blank, a comment, unreadable
        QString value;
        std::optional<QByteArray> asRead;
    };
    struct Group {
        QString name;
        std::optional<QByteArray> header; // as read; none for a group the program added
        std::vector<Entry> entries;
    };
    Group *findGroup(const QString &name);
    const Group *findGroup(const QString &name) const;
    Group &addGroup(const QString &name);

    QString filePath;
    bool byteOrderMark = false; // the file began with one, which a save writes back
    std::vector<Group> groups;
    QHash<QString, size_t> groupIndex; // case-folded name -> index in groups
};

} // namespace quill
