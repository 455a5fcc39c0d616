#pragma once
// What the main window does when it becomes active and when it closes, apart from its widgets,
// so that the sequence can be driven without a window. Every step is optional.
#include <QString>
#include <functional>

class MainWindowFlow {
public:
    struct Steps {
        // First activation, in this order.
        std::function<void()> InitFolders;      // folders, config.ini, the thumbnail folder
        std::function<void()> PointArchiveRoot; // pBaza = BazaArchiwum
        std::function<void()> SelectLanguage;   // "PL"
        std::function<void()> ApplyLanguage;    // the captions of the program's windows
        // The project named in config.ini, loaded in full; true on success. Without it the
        // project is left as the file names it.
        std::function<bool(const QString &path)> LoadProject;
        std::function<void()> StartNewAlbum;
        std::function<void()> RefreshCaptions;
        std::function<void()> RefreshAlbumTree;
        // Every activation.
        std::function<void()> Maximize;
        std::function<void()> FitTitleColumn;
        std::function<void()> AutomaticUpdateCheck;
        // First activation, last: large icons unless the detailed list is wanted.
        std::function<bool()> DetailedListWanted;
        std::function<void()> SwitchToLargeIcons;
        // Close: true when the user lets the album go (no changes, saved, or not to be saved).
        std::function<bool()> ConfirmSaveChanges;
        std::function<void()> WriteConfig;
        // The application is going down (no more activation work).
        std::function<bool()> ApplicationTerminating;
    };

    MainWindowFlow() = default;
    explicit MainWindowFlow(Steps steps) : m_steps(std::move(steps)) {}

    Steps &steps() { return m_steps; }

    // The window became active. An activation that arrives while one is being handled (a message
    // box or dialog shown by a step re-activates the window) is ignored, so the first-activation
    // work runs exactly once.
    void Activate();
    // The window is asked to close: true when it may (the configuration has then been written).
    bool Close();

    bool FirstActivation() const { return m_firstActivation; }
    bool Activating() const { return m_activating; }
    bool Terminating() const;

private:
    void firstActivation();

    Steps m_steps;
    bool m_firstActivation = true;
    bool m_activating = false;
    bool m_closed = false;
};
