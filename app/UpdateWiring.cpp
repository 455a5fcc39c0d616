/*
 * Connects the main window to the update check. WireUpdateCheck puts the automatic check into the
 * window's AutomaticUpdateCheck hook and ties the help menu action to the manual check. Both build
 * a fresh UpdateChecker from the config file, the program version, the server address read from
 * that file and an HTTP fetcher. The automatic path only asks its question and opens the update
 * page on Yes. The manual path opens that page at once, or says that no server is set.
 */
#include "app/UpdateWiring.h"

#include "app/StartFormUnit.h"
#include "lang/Lang_admin.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/update/UpdateCheck.h"

#include <QAction>

namespace {

update::UpdateChecker makeChecker() {
    return update::UpdateChecker(G().ConfigFile, G().ProgramVersion, update::ServerAddress(G().ConfigFile),
                                 update::HttpFetch());
}

void automaticCheck() {
    // Nothing of the check may reach the user except its question.
    try {
        update::UpdateChecker checker = makeChecker();
        // The lambda is the question AutomaticCheck asks. Only Yes counts, so No and Cancel both
        // leave the page unopened.
        const bool open = checker.AutomaticCheck([] {
            return platform::Ui::Get().Question(
                       Translate(QStringLiteral("KOM"), QStringLiteral("Jest nowa wersja programu")),
                       Translate(QStringLiteral("KOM"), QStringLiteral("Pytanie")),
                       platform::QuestionButtons::YesNoCancel) == platform::Answer::Yes;
        });
        if (open)
            platform::Ui::Get().ShellOpen(checker.UpdatePageUrl());
    } catch (...) {
    }
}

void manualCheck() {
    const update::UpdateChecker checker = makeChecker();
    if (!checker.HasServer()) {
        platform::Ui::Get().Message(
            Translate(QStringLiteral("KOM"),
                      QString::fromUtf8("Nie ustawiono serwera aktualizacji, więc nie można sprawdzić, "
                                        "czy jest nowa wersja programu.")),
            Translate(QStringLiteral("MF"), QStringLiteral("Vellumo")));
        return;
    }
    platform::Ui::Get().ShellOpen(checker.UpdatePageUrl());
}

} // namespace

void WireUpdateCheck(TFormMainForm &form) {
    form.Hooks.AutomaticUpdateCheck = [] { automaticCheck(); };
    QObject::connect(form.Sprawdczyjestnowawersja1, &QAction::triggered, &form, [] { manualCheck(); });
}
