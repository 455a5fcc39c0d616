#include "platform/Application.h"

#include "platform/Exception.h"
#include "platform/Ui.h"

namespace platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        Ui::Get().Error(e.Message());
    } catch (const std::exception &e) {
        Ui::Get().Error(QString::fromUtf8(e.what()));
    } catch (...) {
        Ui::Get().Error(QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace platform
