#include "app/Application.h"
#include "app/frmMain.h"

int main(int argc, char *argv[])
{
    quill::Application application(argc, argv);
    const auto window = quill::startQuillmere();
    if (!window)
        return 1;
    return application.exec();
}
