#pragma once
// Walking a window by Tab as a keyboard and screen-reader user does, and the program's dialogs
// in each of their modes, for the keyboard and the screen-size tests.
#include "tests/app/AppTestSupport.h"

#include "app/StartFormUnit.h"
#include "app/about/FormOProgramie.h"
#include "output/export/FormEksport.h"
#include "output/mail/FormSendMail.h"
#include "photos/FormImageTools.h"
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanDeviceDialog.h"
#include "platform/ProgramObject.h"
#include "workspace/import/FormImportCSV.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;

namespace walk {

// What a screen reader announces the control by.
QString AccessibleName(QWidget *w);
QString Describe(QWidget *w);
// A caption a user can read, matching the control's caption or label; why not, otherwise.
bool ReadableName(QWidget *w, QString *why);

struct Options {
    bool layoutOrder = false; // Tab goes in reading order (rows left to right, then columns)
    bool uniqueNames = false; // no two controls share a name
};

// Presses Tab from control to control until the focus comes round again. Checks each control's
// name, that it is visible and enabled, and that Tab (and Ctrl+Tab) leaves every multi-line field
// with its text as it was. Returns the controls in the order Tab reached them.
std::vector<QWidget *> ByTab(QWidget *window, int *memos, const Options &options = {});

} // namespace walk

// The main window with its album of two photos, and every dialog of the program.
class ProgramDialogs : protected MainWindowSurroundings {
public:
    struct Case {
        const char *name;
        std::function<QDialog *()> open; // sets the mode; returns the dialog to show
        std::function<void(QDialog *)> shown = {}; // after showing: the page or state to look at
    };

    void Build();
    void TearDownDialogs();
    std::vector<Case> Cases();
    // Shows the dialog through the UI door as the program does, and runs check on it shown.
    void ShowAndCheck(const Case &c, const std::function<void(QDialog *)> &check);

    std::unique_ptr<TFormMainForm> window;
    TFormUstawieniaProgramu *settings = nullptr;
    TFormEksport *exportDialog = nullptr;
    TFormSendMail *mail = nullptr;
    TFormOProgramie *about = nullptr;
    TFormSkanuj *scan = nullptr;
    TFormImportCSV *import = nullptr;
    std::optional<platform::ProgramObject<TFormUstawieniaProgramu>::Scope> settingsScope;
    std::optional<platform::ProgramObject<TFormEksport>::Scope> exportScope;
    std::optional<platform::ProgramObject<TFormSendMail>::Scope> mailScope;
    std::unique_ptr<TFormImageTools> imageTools;
    std::optional<platform::ProgramObject<TFormImageTools>::Scope> imageToolsScope;
};
