#include "TestSupport.h"

#include "store/BookBuilder.h"

#include <QDir>
#include <QTest>

namespace quill::test {

TemporaryHome::TemporaryHome()
    : savedHome(qgetenv("HOME")), savedConfig(qgetenv("XDG_CONFIG_HOME")), savedData(qgetenv("XDG_DATA_HOME"))
{
    qputenv("HOME", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", dataFolder().toUtf8());
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DATA_HOME", savedData);
}

QString fixturePath(const QString &name)
{
    return QStringLiteral(QUILL_TEST_FIXTURES "/") + name;
}

QString buildFixtureBook(const QString &outputPath, const QString &sectionsName, const QString &titlesName)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const auto problem = buildBook(fixturePath(sectionsName), fixturePath(titlesName), outputPath);
    if (problem)
        qFatal("fixture book not built: %s", qPrintable(*problem));
    return outputPath;
}

MessageRecorder::MessageRecorder(MessageAnswer answer) : answer(answer)
{
    setMessageAnswerer([this](const MessageRequest &request) {
        shown.push_back(request);
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : this->answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    setMessageAnswerer({});
}

QStringList MessageRecorder::texts() const
{
    QStringList all;
    for (const MessageRequest &request : shown)
        all << request.text;
    return all;
}

} // namespace quill::test
