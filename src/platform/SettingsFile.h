#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace quill {

// A small INI file: [groups] of key=value lines. Keys are found in any letter case; keys and
// groups the program does not know are kept when the file is written again. Values that would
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
    struct Entry {
        QString key;
        QString value;
    };
    struct Group {
        QString name;
        std::vector<Entry> entries;
    };
    Group *findGroup(const QString &name);
    const Group *findGroup(const QString &name) const;

    QString filePath;
    std::vector<Group> groups;
};

} // namespace quill
