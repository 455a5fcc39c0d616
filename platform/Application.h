#pragma once
// The application object: an exception that escapes an event handler is shown in the error box
// and the program goes on.
#include <QApplication>
#include <QTranslator>

namespace platform {

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Qt's own texts (standard buttons, file, font and colour dialogs) in Polish, like the rest of
    // the interface. Returns false when the translation is not installed.
    bool InstallPolishQtTranslations();

private:
    QTranslator *m_qtTranslator = nullptr;
};

} // namespace platform
