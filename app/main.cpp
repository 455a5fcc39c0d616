// The program entry: the program-wide objects, the application, the forms in their order, the
// message loop.
#include "app/FeatureWiring.h"
#include "app/StartFormUnit.h"
#include "app/about/FormOProgramie.h"
#include "archive/BazaDM.h"
#include "archive/DA_Baza.h"
#include "lang/Lang_admin.h"
#include "output/composer/FormDrukuj.h"
#include "output/export/FormEksport.h"
#include "output/mail/FormSendMail.h"
#include "photos/FormImageTools.h"
#include "photos/ThumbnailCache.h"
#include "photos/scan/FormSkanuj.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/ProgramGlobals.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/import/FormImportCSV.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

using platform::ProgramObject;

namespace {

// Every widget lives inside this function, so the application object is created before all the
// forms and destroyed after them.
int runProgram(int argc, char **argv) {
    platform::Application app(argc, argv);
    // The application and organization names are set before any form is built, so anything reading
    // them during construction already sees them.
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    QApplication::setOrganizationName(QStringLiteral("qorvix"));
    app.InstallPolishQtTranslations();
    try {
        // The forms, created once in this order and reused; destroyed in reverse.
        TBazaDM BazaDM;
        ProgramObject<TBazaDM>::Scope bazaDMScope(BazaDM);
        // The other forms take the main window as parent but are declared after it. They are
        // therefore destroyed first and leave its child list before it would delete its children.
        TFormMainForm FormMainForm;
        ProgramObject<TFormMainForm>::Scope mainScope(FormMainForm);
        TFormImageTools FormImageTools(&FormMainForm);
        ProgramObject<TFormImageTools>::Scope imageToolsScope(FormImageTools);
        TFormOProgramie FormOProgramie(&FormMainForm);
        ProgramObject<TFormOProgramie>::Scope aboutScope(FormOProgramie);
        // Only a pointer is stored; the dialog's lifetime stays with this scope.
        FormMainForm.FormOProgramie = &FormOProgramie;
        TFormUstawieniaProgramu FormUstawieniaProgramu(&FormMainForm);
        ProgramObject<TFormUstawieniaProgramu>::Scope settingsScope(FormUstawieniaProgramu);
        TFormDrukuj FormDrukuj(&FormMainForm);
        ProgramObject<TFormDrukuj>::Scope drukujScope(FormDrukuj);
        TFormSkanuj FormSkanuj(&FormMainForm);
        ProgramObject<TFormSkanuj>::Scope skanujScope(FormSkanuj);
        TFormEksport FormEksport(&FormMainForm);
        ProgramObject<TFormEksport>::Scope eksportScope(FormEksport);
        TFormSendMail FormSendMail(&FormMainForm);
        ProgramObject<TFormSendMail>::Scope sendMailScope(FormSendMail);
        TFormImportCSV FormImportCSV(&FormMainForm);
        ProgramObject<TFormImportCSV>::Scope importScope(FormImportCSV);

        // Wiring runs once every form exists. Then the window is shown and the loop runs until the
        // program quits.
        WireFeatures(FormMainForm);
        FormMainForm.show();
        app.exec();
    } catch (const platform::Exception &e) {
        platform::Ui::Get().Error(e.Message());
    } catch (const std::exception &e) {
        platform::Ui::Get().Error(QString::fromUtf8(e.what()));
    } catch (...) {
        platform::Ui::Get().Error(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // The program-wide objects, in this order; destroyed in reverse when main returns, after the
    // application and its forms. Nothing is written on the way out.
    LANG_admin LangAdmin;
    // Each Scope is declared right after its object, so it ends before that object is destroyed.
    ProgramObject<LANG_admin>::Scope langScope(LangAdmin);
    MiniaturyUnit ThumbnailCache;
    ProgramObject<MiniaturyUnit>::Scope thumbnailScope(ThumbnailCache);
    _DA_Baza BazaArchiwum;
    ProgramObject<_DA_Baza>::Scope archiveScope(BazaArchiwum);
    ProgramGlobals Globals;
    ProgramObject<ProgramGlobals>::Scope globalsScope(Globals);

    return runProgram(argc, argv);
}
