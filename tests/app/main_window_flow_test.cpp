/*
 * Checks the start-up and close sequence of MainWindowFlow without a real window. Each step is
 * replaced by a lambda that appends its name to calls, so a test compares the recorded order with
 * kFirstActivation or kLaterActivation. The ProgramGlobals settings in state, plus the
 * detailedList and confirm fields, decide which steps run and whether Close succeeds. The tests
 * cover the one-time first activation, re-entrant activations, loading or failing to load a
 * project, cancelled and completed closes, and a retry after an exception.
 */
#include "app/MainWindowFlow.h"

#include "TestSupport.h"
#include "platform/Ui.h"
#include "tests/workspace/config/ConfigTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A flow whose steps only record their names.
class MainWindowFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &s = flow.steps();
        // rec turns a name into a step; the name points to a string literal that lives for the
        // whole run, so a step records the same text each time it is called.
        auto rec = [this](const char *name) { return [this, name] { calls << name; }; };
        s.InitFolders = rec("InitFolders");
        s.PointArchiveRoot = rec("PointArchiveRoot");
        s.SelectLanguage = rec("SelectLanguage");
        s.ApplyLanguage = rec("ApplyLanguage");
        s.StartNewAlbum = rec("StartNewAlbum");
        s.RefreshCaptions = rec("RefreshCaptions");
        s.RefreshAlbumTree = rec("RefreshAlbumTree");
        s.Maximize = rec("Maximize");
        s.FitTitleColumn = rec("FitTitleColumn");
        s.AutomaticUpdateCheck = rec("AutomaticUpdateCheck");
        s.SwitchToLargeIcons = rec("SwitchToLargeIcons");
        s.WriteConfig = rec("WriteConfig");
        // While this answers false, the first activation ends with SwitchToLargeIcons, as
        // kFirstActivation expects.
        s.DetailedListWanted = [this] { return detailedList; };
        s.ConfirmSaveChanges = [this] {
            calls << "ConfirmSaveChanges";
            return confirm;
        };
    }
    ProgramGlobals &g() { return state.globals; }

    ProgramState state;
    platform::ScopedScriptedUi ui;
    MainWindowFlow flow;
    QStringList calls;
    bool detailedList = false;
    bool confirm = true;
};

// Neither LoadProject nor StartNewAlbum appears here: with the SetUp steps and no project file
// named, the first activation loads nothing and starts no album.
const QStringList kFirstActivation = {
    "InitFolders",      "PointArchiveRoot", "SelectLanguage", "ApplyLanguage",        "RefreshCaptions",
    "RefreshAlbumTree", "Maximize",         "FitTitleColumn", "AutomaticUpdateCheck", "SwitchToLargeIcons"};
const QStringList kLaterActivation = {"Maximize", "FitTitleColumn", "AutomaticUpdateCheck"};

TEST_F(MainWindowFlowTest, FirstActivationOnceThenEveryActivationSteps) {
    EXPECT_TRUE(flow.FirstActivation());
    flow.Activate();
    EXPECT_EQ(calls, kFirstActivation);
    EXPECT_FALSE(flow.FirstActivation());
    calls.clear();
    flow.Activate();
    EXPECT_EQ(calls, kLaterActivation); // no reload, no tree rebuild
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(MainWindowFlowTest, SettingsSwitchOffTheirSteps) {
    g().MaxStart = false;
    g().SprawdzNowaWersja = false;
    detailedList = true;
    flow.Activate();
    // MaxStart off drops both Maximize and FitTitleColumn, SprawdzNowaWersja off drops
    // AutomaticUpdateCheck, and a wanted detailed list drops SwitchToLargeIcons.
    EXPECT_EQ(calls, QStringList({"InitFolders", "PointArchiveRoot", "SelectLanguage", "ApplyLanguage",
                                  "RefreshCaptions", "RefreshAlbumTree"}));
}

TEST_F(MainWindowFlowTest, ActivationDuringTheFirstActivationIsIgnored) {
    // A dialog shown by a step (the album properties of a new album) re-activates the window
    // when it closes.
    flow.steps().ApplyLanguage = [this] {
        calls << "ApplyLanguage";
        // This nested call is the re-entry under test; it must record nothing, or calls would
        // differ from kFirstActivation.
        flow.Activate();
    };
    flow.steps().AutomaticUpdateCheck = [this] {
        calls << "AutomaticUpdateCheck";
        flow.Activate(); // the update question re-activates too
    };
    flow.Activate();
    EXPECT_EQ(calls, kFirstActivation);
    calls.clear();
    flow.Activate();
    EXPECT_EQ(calls, kLaterActivation);
}

TEST_F(MainWindowFlowTest, ProjectThatCannotBeLoadedStartsANewAlbum) {
    QStringList loaded;
    flow.steps().InitFolders = [this] {
        calls << "InitFolders";
        g().CurrentProjectFile = "/nie/ma/wakacje.album";
    };
    flow.steps().LoadProject = [&](const QString &path) {
        loaded << path;
        calls << "LoadProject";
        return false;
    };
    flow.Activate();
    EXPECT_EQ(loaded, QStringList({"/nie/ma/wakacje.album"}));
    EXPECT_EQ(ui->Messages(), QStringList({"Utworzony zostanie nowy album."}));
    // Indices 4 to 7 come after InitFolders, PointArchiveRoot, SelectLanguage and ApplyLanguage.
    // The load comes right after the language, and a failed load puts StartNewAlbum before the
    // captions and the tree are refreshed.
    EXPECT_EQ(calls.mid(4, 4),
              QStringList({"LoadProject", "StartNewAlbum", "RefreshCaptions", "RefreshAlbumTree"}));
}

TEST_F(MainWindowFlowTest, ProjectLoadedOrNoneNamed) {
    int loads = 0;
    flow.steps().LoadProject = [&](const QString &) {
        ++loads;
        return true;
    };
    flow.Activate(); // no project named: nothing to load
    EXPECT_EQ(loads, 0);
    // A second flow built from the same steps has not activated yet, so it runs a first activation
    // that now finds a project named.
    MainWindowFlow second(flow.steps());
    g().CurrentProjectFile = "/albumy/a.album";
    calls.clear();
    second.Activate();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(calls.contains("StartNewAlbum"));
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(MainWindowFlowTest, CancelKeepsTheWindowAndWritesNothing) {
    flow.Activate();
    calls.clear();
    confirm = false;
    EXPECT_FALSE(flow.Close());
    EXPECT_EQ(calls, QStringList({"ConfirmSaveChanges"}));
    // Still running: the next activation does its work.
    calls.clear();
    flow.Activate();
    EXPECT_EQ(calls, kLaterActivation);

    calls.clear();
    confirm = true;
    EXPECT_TRUE(flow.Close());
    EXPECT_EQ(calls, QStringList({"ConfirmSaveChanges", "WriteConfig"}));
    calls.clear();
    // After a successful Close the flow is terminating: Activate records nothing, and a further
    // Close returns true without asking again.
    flow.Activate(); // terminating: no activation work
    EXPECT_TRUE(flow.Close());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MainWindowFlowTest, FailedFirstActivationCanRunAgain) {
    bool fail = true;
    flow.steps().SelectLanguage = [&] {
        calls << "SelectLanguage";
        if (fail)
            throw std::runtime_error("boom");
    };
    EXPECT_THROW(flow.Activate(), std::runtime_error);
    // The exception must neither mark the first activation as done nor leave Activating() true, or
    // the retry below would be skipped.
    EXPECT_TRUE(flow.FirstActivation());
    EXPECT_FALSE(flow.Activating());
    fail = false;
    calls.clear();
    flow.Activate();
    EXPECT_EQ(calls, kFirstActivation);
}

} // namespace
