#include "TestSupport.h"

#include "app/Application.h"
#include "app/ProgramState.h"
#include "store/BookBuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

QString sampleBookPath(const QString &name)
{
    return QStringLiteral(QUILL_DATA_DIR "/") + name;
}

namespace {

bool setImmutable(const QString &path, bool immutable)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(QString filePath) : path(std::move(filePath))
{
    // A folder keeps its search bits, so the files in it can still be read.
    const QFile::Permissions folder = QFileInfo(path).isDir() ? QFile::ExeOwner | QFile::ExeGroup : QFile::Permissions();
    madeReadOnly = ::geteuid() == 0 ? setImmutable(path, true)
                                    : QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | folder);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (!madeReadOnly)
        return;
    if (::geteuid() == 0)
        setImmutable(path, false);
    else
        QFile::setPermissions(path, QFileInfo(path).permissions() | QFile::WriteOwner);
}

QString buildFixtureBook(const QString &outputPath, const QString &sectionsName, const QString &titlesName)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const auto problem = buildBook(fixturePath(sectionsName), fixturePath(titlesName), outputPath);
    if (problem)
        qFatal("fixture book not built: %s", qPrintable(*problem));
    return outputPath;
}

QString buildSampleBook(const QString &outputPath)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const auto problem = buildBook(sampleBookPath("book.tsv"), sampleBookPath("divisions.txt"), outputPath);
    if (problem)
        qFatal("sample book not built: %s", qPrintable(*problem));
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

RunningProgram::RunningProgram(Book which)
{
    const QString path = home.path() + QStringLiteral("/kzrn/kzrn.mdb");
    book = which == Book::Sample ? buildSampleBook(path) : buildFixtureBook(path);
    restart();
}

void RunningProgram::restart()
{
    window.reset();
    program = ProgramState();
    window = startQuillmere();
    if (!window)
        qFatal("the program did not start");
}

} // namespace quill::test
