#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace quill {

namespace {

bool needsQuotes(const QString &value)
{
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
    QFile file(filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    Group *current = nullptr;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findGroup(name);
            if (!current) {
                groups.push_back({name, {}});
                current = &groups.back();
            }
            continue;
        }
        const qsizetype equals = rawLine.indexOf(u'=');
        if (equals <= 0)
            continue;
        if (!current) {
            groups.push_back({QString(), {}});
            current = &groups.back();
        }
        current->entries.push_back({rawLine.left(equals).trimmed(), unquoted(rawLine.mid(equals + 1))});
    }
    return true;
}

bool SettingsFile::save() const
{
    QString text;
    for (const Group &group : groups) {
        if (!text.isEmpty())
            text += u'\n';
        if (!group.name.isEmpty() || &group != &groups.front())
            text += QStringLiteral("[%1]\n").arg(group.name);
        for (const Entry &entry : group.entries)
            text += entry.key + u'=' + (needsQuotes(entry.value) ? quoted(entry.value) : entry.value) + u'\n';
    }
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

std::optional<QString> SettingsFile::value(const QString &group, const QString &key) const
{
    if (const Group *found = findGroup(group)) {
        for (const Entry &entry : found->entries) {
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return entry.value;
        }
    }
    return std::nullopt;
}

void SettingsFile::setValue(const QString &group, const QString &key, const QString &value)
{
    Group *found = findGroup(group);
    if (!found) {
        groups.push_back({group, {}});
        found = &groups.back();
    }
    for (Entry &entry : found->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry = {key, value};
            return;
        }
    }
    found->entries.push_back({key, value});
}

SettingsFile::Group *SettingsFile::findGroup(const QString &name)
{
    for (Group &group : groups) {
        if (group.name.compare(name, Qt::CaseInsensitive) == 0)
            return &group;
    }
    return nullptr;
}

const SettingsFile::Group *SettingsFile::findGroup(const QString &name) const
{
    return const_cast<SettingsFile *>(this)->findGroup(name);
}

} // namespace quill
