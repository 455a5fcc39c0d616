#pragma once
// The application object: an exception that escapes an event handler is shown in the error box
// and the program goes on.
#include <QApplication>

namespace platform {

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
