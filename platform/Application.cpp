/*
 * Application object whose notify catches any exception escaping event delivery and shows it in
 * the error box, then carries on with the event loop. It can also install Qt's own Polish
 * translations from Qt's translations folder.
 */
#include "platform/Application.h"

#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QLibraryInfo>
#include <QLocale>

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
    // An event whose handler threw is reported to Qt as not handled.
    return false;
}

bool Application::InstallPolishQtTranslations() {
    // The translator is created once and owned by the application; later calls reload into the
    // same object.
    if (!m_qtTranslator)
        m_qtTranslator = new QTranslator(this);
    // Looks for "qtbase_" files for the Polish (Poland) locale, trying more specific locale forms
    // first, in Qt's installed translations path.
    if (!m_qtTranslator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return installTranslator(m_qtTranslator);
}

} // namespace platform
