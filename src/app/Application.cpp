#include "Application.h"

#include "Settings.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "platform/FocusMark.h"
#include "platform/KeyConventions.h"
#include "platform/MessageBox.h"
#include "platform/MouseHold.h"
#include "store/StoreError.h"

namespace quill {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmere"));
    // Ties the windows to the installed launcher and its icon.
    // The icon is looked up in the icon themes once the first page is on show (frmMain).
    setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));
    keepKeyConventions(*this);
    showFocusClearly(*this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    noteMouseEvent(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const StoreError &error) {
        showMessage(error.message());
    } catch (const std::exception &error) {
        showMessage(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

std::unique_ptr<frmMain> startQuillmere(const QString &bookFile)
{
    ProgramState state;
    InitTables(state);
    LoadSettings(state);
    auto splash = std::make_unique<frmSplash>();
    splash->show();
    QCoreApplication::processEvents();

    auto window = std::make_unique<frmMain>(std::move(state));
    if (!window->load(std::move(splash), bookFile))
        return nullptr;
    window->show();
    window->openBook();
    return window;
}

} // namespace quill
