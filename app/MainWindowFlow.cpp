/*
 * Runs the main window's activation and close sequences from a table of optional callbacks.
 * Activate sets a busy flag for its whole run, so a nested activation returns at once. On the
 * first call it runs the setup steps, then the per-activation steps, skipping each step once the
 * window is closed or the application is going down. Close asks for confirmation, marks the flow
 * closed and writes the configuration. After that, Terminating stays true and Activate does
 * nothing.
 */
#include "app/MainWindowFlow.h"

#include "lang/Lang_admin.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

namespace {
// An empty std::function is skipped, which is what lets any step of Steps be left unset.
void run(const std::function<void()> &step) {
    if (step)
        step();
}

// Clears a flag however the scope is left (a step may throw).
class FlagScope {
public:
    // The flag is set on construction and cleared in the destructor, so Activate's early return at
    // the top sees it for the whole call, even when a step throws.
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};
} // namespace

bool MainWindowFlow::Terminating() const {
    // A missing ApplicationTerminating counts as not terminating, so only a successful Close stops
    // the activation work.
    return m_closed || (m_steps.ApplicationTerminating && m_steps.ApplicationTerminating());
}

void MainWindowFlow::Activate() {
    if (m_activating || m_closed)
        return;
    FlagScope busy(m_activating);

    if (m_firstActivation)
        firstActivation();
    if (!Terminating() && G().MaxStart) {
        run(m_steps.Maximize);
        run(m_steps.FitTitleColumn);
    }
    if (!Terminating() && G().SprawdzNowaWersja)
        run(m_steps.AutomaticUpdateCheck);
    // m_firstActivation is still true here because it is cleared only on the next line. With no
    // DetailedListWanted step, the view is switched to large icons.
    if (m_firstActivation && !Terminating() && !(m_steps.DetailedListWanted && m_steps.DetailedListWanted()))
        run(m_steps.SwitchToLargeIcons);
    // This is cleared even when terminating cut the steps short, so the first-activation work is
    // never tried again.
    m_firstActivation = false;
}

void MainWindowFlow::firstActivation() {
    run(m_steps.InitFolders);
    run(m_steps.PointArchiveRoot);
    run(m_steps.SelectLanguage);
    run(m_steps.ApplyLanguage);
    const QString project = G().CurrentProjectFile;
    // The project is skipped when its name is empty or no loader is set. Only a loader that
    // returns false brings the message and a new album.
    if (!project.isEmpty() && m_steps.LoadProject && !m_steps.LoadProject(project)) {
        platform::Ui::Get().Message(Translate("KOM", "Utworzony zostanie nowy album."), QString());
        run(m_steps.StartNewAlbum);
    }
    run(m_steps.RefreshCaptions);
    run(m_steps.RefreshAlbumTree);
}

bool MainWindowFlow::Close() {
    if (m_closed)
        return true;
    // With no confirmation step the close always goes ahead.
    if (m_steps.ConfirmSaveChanges && !m_steps.ConfirmSaveChanges())
        return false;
    // This is set before writing, so a second Close returns true at the check above without
    // writing the configuration again.
    m_closed = true;
    run(m_steps.WriteConfig);
    return true;
}
