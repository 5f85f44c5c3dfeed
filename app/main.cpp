#include "app/Controller.h"
#include "app/Loktara.h"
#include "platform/DebugOutput.h"
#include "platform/QuitOnSignal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    platform::ConfigureDebugOutput();
    QApplication app(argc, argv);
    Loktara window(nullptr, Qt::WindowFlags());
    controller::Controller controller(&window, window.View());
    // A termination request (service stop, logout) ends the program the same
    // way "Выход" does, so the configuration is still written.
    platform::QuitOnSignal quit;
    window.showMaximized();
    return app.exec();
}
