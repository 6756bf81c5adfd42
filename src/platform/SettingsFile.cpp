/*
 * Reads an INI file into groups of entries that keep each line's bytes as read, lets values be
 * read and set, and writes the file back. save rebuilds the text from those bytes, or from key and
 * value for entries that setValue replaced, quoting the values that needsQuotes picks. groupIndex
 * maps case-folded names to positions in groups, and positions stay right as the vector grows.
 */
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quill {

namespace {

bool needsQuotes(const QString &value)
{
    // A value that starts with a quote is quoted too, because unquoted would otherwise strip one
    // that also ends in a quote; an empty value is written bare.
    return !value.isEmpty()
           && (value.front().isSpace() || value.back().isSpace() || value.front() == u'"'
               || value.contains(u'\n') || value.contains(u'\r') || value.contains(u'\\'));
}

QString quoted(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + u'"';
}

QString unquoted(const QString &raw)
{
    const QString text = raw.trimmed();
    // Text not wrapped in quotes is the value as trimmed. Inside quotes, a backslash escapes the
    // next character unless that is the closing quote; n, r and t become control characters, and
    // any other character stands for itself.
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return text;
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\\' && i + 2 < text.size()) {
            c = text[++i];
            c = c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
        }
        out += c;
    }
    return out;
}

} // namespace

SettingsFile::SettingsFile(QString path) : filePath(std::move(path)) {}

bool SettingsFile::load()
{
    groups.clear();
    groupIndex.clear();
    byteOrderMark = false;
    QFile file(filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    if (byteOrderMark)
        bytes.remove(0, 3);
    // The final newline is dropped before splitting, so the last line is not followed by an empty
    // entry that each save would write as one more blank line.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    Group *current = nullptr;
    for (const QByteArray &asRead : bytes.isEmpty() ? QList<QByteArray>() : bytes.split('\n')) {
        const QString rawLine = QString::fromUtf8(asRead);
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findGroup(name);
            // A header seen again reopens the existing group: the lines after it join that group,
            // and only the first header's bytes are kept.
            if (!current) {
                current = &addGroup(name);
                current->header = asRead;
            }
            continue;
        }
        if (!current)
            current = &addGroup(QString());
        const qsizetype equals = rawLine.indexOf(u'=');
        // The equals sign is looked for in the untrimmed line and must not be its first character.
        // Comments starting with ; or # and all other lines are kept as keyless entries.
        if (equals > 0 && !line.startsWith(u';') && !line.startsWith(u'#'))
            current->entries.push_back({rawLine.left(equals).trimmed(), unquoted(rawLine.mid(equals + 1)), asRead});
        else
            current->entries.push_back({QString(), QString(), asRead});
    }
    return true;
}

bool SettingsFile::save() const
{
    QByteArray text;
    for (const Group &group : groups) {
        if (group.header) {
            text += *group.header + '\n';
        } else if (!group.name.isEmpty() || &group != &groups.front()) {
            if (!text.isEmpty())
                text += '\n';
            text += QStringLiteral("[%1]\n").arg(group.name).toUtf8();
        }
        for (const Entry &entry : group.entries) {
            if (entry.asRead)
                text += *entry.asRead + '\n';
            else
                text += (entry.key + u'=' + (needsQuotes(entry.value) ? quoted(entry.value) : entry.value)).toUtf8() + '\n';
        }
    }
    // The folder is made first. QSaveFile writes beside the target, and commit replaces the old
    // file only when all the writing succeeded.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (byteOrderMark)
        file.write("\xEF\xBB\xBF");
    file.write(text);
    return file.commit();
}

std::optional<QString> SettingsFile::value(const QString &group, const QString &key) const
{
    if (const Group *found = findGroup(group)) {
        for (const Entry &entry : found->entries) {
            // Letter case is ignored for keys, and the first matching line wins when a key
            // repeats.
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return entry.value;
        }
    }
    return std::nullopt;
}

void SettingsFile::setValue(const QString &group, const QString &key, const QString &value)
{
    Group *found = findGroup(group);
    if (!found)
        found = &addGroup(group);
    for (Entry &entry : found->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            // The line's bytes are dropped, so save formats the line anew with the key in the case
            // given here.
            entry = {key, value, std::nullopt};
            return;
        }
    }
    // A new key goes after the group's last line that is not blank.
    auto at = found->entries.end();
    // A group holding a=1 and two blank lines gets the new key after a=1, which keeps the blanks
    // that part this group from the next.
    while (at != found->entries.begin() && (at - 1)->asRead && (at - 1)->asRead->trimmed().isEmpty())
        --at;
    found->entries.insert(at, Entry{key, value, std::nullopt});
}

SettingsFile::Group *SettingsFile::findGroup(const QString &name)
{
    const auto found = groupIndex.constFind(name.toCaseFolded());
    return found == groupIndex.cend() ? nullptr : &groups[*found];
}

SettingsFile::Group &SettingsFile::addGroup(const QString &name)
{
    groupIndex.insert(name.toCaseFolded(), groups.size());
    groups.push_back({name, std::nullopt, {}});
    return groups.back();
}

const SettingsFile::Group *SettingsFile::findGroup(const QString &name) const
{
    return const_cast<SettingsFile *>(this)->findGroup(name);
}

} // namespace quill
