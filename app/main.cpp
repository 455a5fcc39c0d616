#include "platform/Application.h"

#include <QMainWindow>

int main(int argc, char **argv) {
    platform::Application app(argc, argv);
    QApplication::setApplicationDisplayName("Vellumo");
    QMainWindow w;
    w.show();
    return app.exec();
}
