// The photo list editor without widgets: add, delete and move with their ordinals, selection and
// records; the buttons' enabled states; which edits mark the album modified.
#include "workspace/photolist/PhotoExportLists.h"
#include "workspace/photolist/PhotoListEditor.h"

#include "platform/Ui.h"

#include "tests/workspace/photolist/PhotoListTestHelpers.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace photolist;
using namespace photolisttest;
using album::SubTextCount;

namespace {

// Records everything the editor emits: each selection it asks the view to show, each preview
// restart and each caption refresh. Tests can then check them in order or count them.
class PhotoListEditorTest : public PhotoListFixture {
protected:
    void SetUp() override {
        PhotoListFixture::SetUp();
        QObject::connect(&editor, &PhotoListEditor::SelectionRequested,
                         [this](const PhotoSelection &s) { requested.push_back(s); });
        QObject::connect(&editor, &PhotoListEditor::PreviewRestartRequested, [this] { ++previewRestarts; });
        editor.SetRefreshCaptions([this] { ++captionRefreshes; });
    }
    // Clearing the flag after the replace means a test's Modified() check sees only the edits the
    // test itself made.
    void Load(int count) {
        model.ReplaceAlbum(NumberedAlbum(root, count));
        model.SetModified(false);
    }
    platform::ScopedScriptedUi ui;
    album::AlbumModel model;
    // Members are built in declaration order, so model exists before the editor that is bound to
    // it.
    PhotoListEditor editor{model};
    std::vector<PhotoSelection> requested;
    int previewRestarts = 0;
    int captionRefreshes = 0;
};

// One command of a sequence.
enum class Op { Select, Add, Delete, Up, Down };
struct Step {
    Op op;
    // For Add, the files are named new0, new1 and so on. The counter runs across the whole
    // sequence, not per step.
    QList<int> rows; // Select: the rows; Add: how many files (rows.front())
};
struct SequenceCase {
    const char *name;
    int photos;
    std::vector<Step> steps;
    QStringList titles;   // afterwards, in order
    QList<int> selection; // afterwards
    bool modified;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SequenceCase &c, std::ostream *os) {
    *os << c.name;
}

class PhotoListSequenceTest : public PhotoListEditorTest, public ::testing::WithParamInterface<SequenceCase> {};

} // namespace

// Replays the steps, then checks four things: the titles in order, ordinals renumbered 1..n, the
// selection and the modified flag. It also checks that every surviving photo kept its data.
TEST_P(PhotoListSequenceTest, OrdinalsSelectionAndRecords) {
    const SequenceCase &c = GetParam();
    Load(c.photos);
    // Taken before the steps so the original records can be compared with the rows after moves and
    // deletes.
    const album::AlbumData before = model.Data();
    int added = 0;
    for (const Step &s : c.steps) {
        switch (s.op) {
        case Op::Select:
            editor.SelectionChangedByView(s.rows);
            break;
        case Op::Add: {
            QStringList files;
            for (int i = 0; i < s.rows.front(); ++i)
                files << root + "new" + QString::number(added++) + ".jpg";
            editor.AddPhotoFiles(files);
            break;
        }
        case Op::Delete:
            editor.SpeedButtonFileDeleteClick();
            break;
        case Op::Up:
            editor.MovePhoto(true);
            break;
        case Op::Down:
            editor.MovePhoto(false);
            break;
        }
    }
    EXPECT_EQ(Titles(model), c.titles);
    QStringList ordinals;
    // Whatever order the rows end in, their ordinals must read 1..n. For example, after
    // MoveDownTwice, p1, p2 and p0 carry "1", "2" and "3".
    for (int i = 1; i <= model.PhotoCount(); ++i)
        ordinals << QString::number(i);
    EXPECT_EQ(Ordinals(model), ordinals);
    EXPECT_EQ(editor.SelectedRows(), c.selection);
    EXPECT_EQ(model.Modified(), c.modified);
    // Every photo that was there before keeps its record, ID, description and title-page mark.
    for (int r = 0; r < model.PhotoCount(); ++r) {
        const album::PhotoEntry &now = model.Photo(r);
        for (const album::PhotoEntry &old : before.Photos) {
            // Rows are matched by ID, not by position, because moves and deletes shift them. Added
            // photos match no old ID and are skipped.
            if (old.SubItems[album::SubId] != now.SubItems[album::SubId])
                continue;
            // Sub-texts from index 1 up must equal the old ones. Index 0 is not compared here.
            for (int s = 1; s < SubTextCount; ++s)
                EXPECT_EQ(now.SubItems[s], old.SubItems[s]) << "row " << r << " sub-text " << s;
            EXPECT_EQ(now.Item, old.Item);
        }
    }
    // A command's new selection is shown by the view with the focus on it.
    if (!requested.empty() && !c.selection.isEmpty())
        EXPECT_EQ(requested.back().Focus, c.selection.front());
}

// Worked example, DeleteSeveralSelectsAtTheFirstIndex: of p0..p4 with rows 1 and 3 selected, the
// delete leaves p0, p2, p4. The selection moves to row 1, the first deleted index, which now holds
// p2. In AddAfterDeleteNumbersOn, new1 at row 3 moves up past new0 and ends selected at row 2.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PhotoListSequenceTest,
    ::testing::Values(
        SequenceCase{"AddFiveNumbersOnAndSelectsNothing",
                     2,
                     {{Op::Add, {5}}},
                     {"p0", "p1", "new0", "new1", "new2", "new3", "new4"},
                     {},
                     true},
        SequenceCase{"DeleteMiddleSelectsTheNextOne", 3, {{Op::Select, {1}}, {Op::Delete, {}}}, {"p0", "p2"}, {1}, true},
        SequenceCase{"DeleteLastSelectsTheNewLast", 3, {{Op::Select, {2}}, {Op::Delete, {}}}, {"p0", "p1"}, {1}, true},
        SequenceCase{"DeleteSeveralSelectsAtTheFirstIndex",
                     5,
                     {{Op::Select, {1, 3}}, {Op::Delete, {}}},
                     {"p0", "p2", "p4"},
                     {1},
                     true},
        SequenceCase{"DeleteAllLeavesNoSelection", 3, {{Op::Select, {0, 1, 2}}, {Op::Delete, {}}}, {}, {}, true},
        SequenceCase{"DeleteWithoutSelectionDoesNothing", 2, {{Op::Delete, {}}}, {"p0", "p1"}, {}, false},
        SequenceCase{"MoveUpSwapsWithThePrevious", 3, {{Op::Select, {2}}, {Op::Up, {}}}, {"p0", "p2", "p1"}, {1}, true},
        SequenceCase{"MoveDownTwice",
                     3,
                     {{Op::Select, {0}}, {Op::Down, {}}, {Op::Down, {}}},
                     {"p1", "p2", "p0"},
                     {2},
                     true},
        SequenceCase{"MoveFirstUpDoesNothing", 3, {{Op::Select, {0}}, {Op::Up, {}}}, {"p0", "p1", "p2"}, {0}, false},
        SequenceCase{"MoveLastDownDoesNothing", 3, {{Op::Select, {2}}, {Op::Down, {}}}, {"p0", "p1", "p2"}, {2}, false},
        SequenceCase{"MoveWithTwoSelectedDoesNothing",
                     3,
                     {{Op::Select, {0, 1}}, {Op::Down, {}}},
                     {"p0", "p1", "p2"},
                     {0, 1},
                     false},
        SequenceCase{"AddAfterDeleteNumbersOn",
                     3,
                     {{Op::Select, {0}}, {Op::Delete, {}}, {Op::Add, {2}}, {Op::Select, {3}}, {Op::Up, {}}},
                     {"p1", "p2", "new1", "new0"},
                     {2},
                     true}),
    [](const ::testing::TestParamInfo<SequenceCase> &info) { return std::string(info.param.name); });

// Adds one file through the open dialog and checks every sub-text of the new entry. It then adds
// the same file again to show that duplicates are accepted.
TEST_F(PhotoListEditorTest, AddedEntryHoldsTheFileAndANewId) {
    Load(1);
    const QString path = testsupport::MakeTestJpeg(root + "wakacje.2019.jpg", 64, 48);
    // Queues the answer that the next file dialog returns.
    ui->AnswerPaths({path});
    editor.SpeedButtonAddFilesClick();
    ASSERT_EQ(model.PhotoCount(), 2);
    ASSERT_EQ(ui->History().size(), 1u);
    EXPECT_EQ(ui->History()[0].kind, "openMany");

    const album::PhotoEntry &e = model.Photo(1);
    EXPECT_EQ(e.SubItems[album::SubOrdinal], "2");
    EXPECT_EQ(e.SubItems[album::SubTitle], "wakacje.2019");
    EXPECT_EQ(e.SubItems[album::SubFileName], "wakacje.2019.jpg");
    EXPECT_EQ(e.SubItems[album::SubFolder], root);
    // The size is shown in MiB with two decimals in the system locale. For example, 1572864 bytes
    // gives 1.50, with the locale's decimal separator.
    EXPECT_EQ(e.SubItems[album::SubSize], QLocale::system().toString(QFileInfo(path).size() / 1048576.0, 'f', 2));
    EXPECT_EQ(e.SubItems[album::SubPath], path);
    EXPECT_EQ(e.SubItems[album::SubTitleCopy], "wakacje.2019");
    EXPECT_EQ(e.SubItems[album::SubDescription], "");
    // Only the length is checked: 38 matches a braced, hyphenated GUID (32 hex digits, 4 hyphens,
    // 2 braces).
    EXPECT_EQ(e.SubItems[album::SubId].size(), 38);
    EXPECT_NE(e.SubItems[album::SubId], model.Photo(0).SubItems[album::SubId]);
    EXPECT_EQ(e.SubItems[album::SubTitlePage], "");
    EXPECT_EQ(e.Item.Title, "wakacje.2019");
    EXPECT_EQ(e.Item.Description, "");
    EXPECT_TRUE(model.Modified());
    // The same file may be added again.
    ui->AnswerPaths({path});
    editor.SpeedButtonAddFilesClick();
    EXPECT_EQ(model.PhotoCount(), 3);
}

// Even when the dialog is cancelled, the captions are refreshed exactly once and the album stays
// unmodified.
TEST_F(PhotoListEditorTest, CancelledAddDialogChangesNothingButRefreshesCaptions) {
    Load(2);
    editor.SpeedButtonAddFilesClick(); // no answer queued: cancelled
    EXPECT_EQ(model.PhotoCount(), 2);
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(captionRefreshes, 1);
}

namespace {
struct EnableCase {
    QList<QList<int>> reports; // selections the view reports, in order
    ButtonStates expected;
};
// The selections as words: {{0, 1}, {1}} is "Selected_0and1_Then_1".
std::string SelectionsName(const EnableCase &c) {
    std::string name = "Selected";
    for (qsizetype i = 0; i < c.reports.size(); ++i) {
        name += i == 0 ? "_" : "_Then_";
        if (c.reports[i].isEmpty())
            name += "None";
        for (qsizetype j = 0; j < c.reports[i].size(); ++j)
            name += (j ? "and" : "") + std::to_string(c.reports[i][j]);
    }
    return name;
}
void PrintTo(const EnableCase &c, std::ostream *os) {
    *os << SelectionsName(c);
}
class PhotoListEnableTest : public PhotoListEditorTest, public ::testing::WithParamInterface<EnableCase> {};
} // namespace

// The buttons must match the last reported selection as a whole: after {0,1} then {1}, they are as
// for {1} alone. Up is off at row 0 and Down at row 2, the last of three. With two rows selected,
// only Delete stays on.
TEST_P(PhotoListEnableTest, ButtonsFollowTheWholeSelection) {
    Load(3);
    for (const QList<int> &rows : GetParam().reports)
        editor.SelectionChangedByView(rows);
    EXPECT_EQ(editor.Buttons().Delete, GetParam().expected.Delete);
    EXPECT_EQ(editor.Buttons().Up, GetParam().expected.Up);
    EXPECT_EQ(editor.Buttons().Down, GetParam().expected.Down);
    EXPECT_EQ(editor.Buttons().Rotate, GetParam().expected.Rotate);
}

// {Delete, Up, Down, Rotate}
INSTANTIATE_TEST_SUITE_P(
    States, PhotoListEnableTest,
    ::testing::Values(EnableCase{{{}}, {false, false, false, false}},
                      EnableCase{{{0}}, {true, false, true, true}}, EnableCase{{{1}}, {true, true, true, true}},
                      EnableCase{{{2}}, {true, true, false, true}},
                      EnableCase{{{0, 2}}, {true, false, false, false}},
                      // One of two deselected: the other is still selected.
                      EnableCase{{{0, 1}, {1}}, {true, true, true, true}},
                      EnableCase{{{0, 1}, {0}}, {true, false, true, true}},
                      // A second photo added to the selection of the last one.
                      EnableCase{{{2}, {1, 2}}, {true, false, false, false}},
                      EnableCase{{{2}, {}}, {false, false, false, false}}),
    [](const ::testing::TestParamInfo<EnableCase> &info) { return SelectionsName(info.param); });

// Adding a row after selecting the last one turns Down back on. Tracing p0, p1, p2, x with row 2
// selected: the first move down takes it to row 3, and the second does nothing because row 3 is
// now last. Deleting all four rows turns every button off.
TEST_F(PhotoListEditorTest, ButtonsFollowCommandsAndAddedRows) {
    Load(3);
    editor.SelectionChangedByView({2});
    EXPECT_FALSE(editor.Buttons().Down);
    editor.AddPhotoFiles({root + "x.jpg"});
    EXPECT_TRUE(editor.Buttons().Down); // the selected photo is no longer the last
    editor.MovePhoto(false);
    editor.MovePhoto(false);
    EXPECT_EQ(editor.SelectedRows(), QList<int>{3});
    EXPECT_FALSE(editor.Buttons().Down);
    EXPECT_TRUE(editor.Buttons().Up);
    editor.SelectionChangedByView({0, 1, 2, 3});
    editor.SpeedButtonFileDeleteClick();
    EXPECT_EQ(editor.Buttons(), (ButtonStates{false, false, false, false}));
}

// The handler answers each fill with an edit, as a panel's change events would. Because
// UpdatingDetails is true during the fill, those edits must leave the album untouched.
TEST_F(PhotoListEditorTest, SelectionFillsTheDetailsWithoutMarkingModified) {
    album::AlbumData a = NumberedAlbum(root, 3);
    a.Photos[1].Item.Description = "jeden\ndwa";
    a.Photos[2].Item.Description = "trzy\r\ncztery";
    model.ReplaceAlbum(a);
    model.SetModified(false);
    // Whatever the panel does with a fill (its change events), it is no user edit.
    QObject::connect(&editor, &PhotoListEditor::DetailsChanged, [this](const PhotoDetails &d) {
        EXPECT_TRUE(editor.UpdatingDetails());
        editor.EditDetails(d.Title + "x", d.Description, !d.TitlePage);
    });

    editor.SelectionChangedByView({1});
    // Photo 1 is not a multiple of three, so its title-page mark is false.
    EXPECT_EQ(editor.Details(), (PhotoDetails{root + "p1.jpg", "p1", "jeden\ndwa", false, true}));
    editor.SelectionChangedByView({2, 0});
    // Although row 2 was reported first, the details show p0. Its mark is true because 0 is a
    // multiple of three.
    EXPECT_EQ(editor.Details(), (PhotoDetails{root + "p0.jpg", "p0", "d0", true, true}));
    EXPECT_EQ(editor.SelectedPhotoPath(), root + "p0.jpg");
    editor.SelectionChangedByView({2});
    // The stored CR LF comes back as a plain LF in the details.
    EXPECT_EQ(editor.Details().Description, "trzy\ncztery");
    editor.ShowPhotoDetails(); // as after a rotation, outside any selection change
    editor.SelectionChangedByView({});
    EXPECT_EQ(editor.Details(), PhotoDetails{});
    EXPECT_FALSE(model.Modified());
    // The whole album compares equal to what was loaded, so none of the echoed edits reached it.
    EXPECT_EQ(model.Data(), a);
    EXPECT_EQ(previewRestarts, 4);
}

TEST_F(PhotoListEditorTest, UserEditsSetTitleDescriptionAndMark) {
    album::AlbumData a = NumberedAlbum(root, 3);
    a.Photos[1].Item.Description = "jeden\ndwa";
    a.Photos[1].SubItems[album::SubDescription] = "jeden\ndwa";
    model.ReplaceAlbum(a);
    model.SetModified(false);

    // With no selection, the edit is dropped.
    editor.EditDetails("nic", "", false); // nothing selected
    EXPECT_FALSE(model.Modified());

    // With rows 1 and 2 selected, the edit goes only to row 1. Row 2 still equals its loaded
    // entry.
    editor.SelectionChangedByView({1, 2});
    // A title edit leaves an unchanged description as it was stored.
    editor.EditDetails("Zamek", editor.Details().Description, false);
    const album::PhotoEntry &e = model.Photo(1);
    EXPECT_EQ(e.SubItems[album::SubTitle], "Zamek");
    EXPECT_EQ(e.SubItems[album::SubTitleCopy], "Zamek");
    EXPECT_EQ(e.Item.Title, "Zamek");
    EXPECT_EQ(e.Item.Description, "jeden\ndwa");
    // Unchecking the box stores "0", whereas loaded entries use an empty mark.
    EXPECT_EQ(e.SubItems[album::SubTitlePage], "0");
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(model.Photo(2), a.Photos[2]);

    // An edited description is stored with CR LF; the mark follows the box.
    editor.EditDetails("Zamek", "na\nwzgórzu", true);
    // The LF typed in the panel is stored as CR LF in both the record and the sub-text.
    EXPECT_EQ(model.Photo(1).Item.Description, "na\r\nwzgórzu");
    EXPECT_EQ(model.Photo(1).SubItems[album::SubDescription], "na\r\nwzgórzu");
    EXPECT_EQ(model.Photo(1).SubItems[album::SubTitlePage], "1");
    EXPECT_GE(captionRefreshes, 2);
}

// Loading a new album clears the selection, the details and the Delete button.
TEST_F(PhotoListEditorTest, ReplacedAlbumDropsTheSelection) {
    Load(3);
    editor.SelectionChangedByView({2});
    Load(1);
    EXPECT_TRUE(editor.SelectedRows().isEmpty());
    EXPECT_EQ(editor.Details(), PhotoDetails{});
    EXPECT_FALSE(editor.Buttons().Delete);
}

// Moving a photo emits no DetailsChanged. MovingPhoto is true only while SelectionRequested is
// emitted, so the view's answering selection change can be told apart from a user's.
TEST_F(PhotoListEditorTest, MovingDoesNotRefillTheDetails) {
    Load(3);
    editor.SelectionChangedByView({1});
    int fills = 0;
    QObject::connect(&editor, &PhotoListEditor::DetailsChanged, [&] { ++fills; });
    QObject::connect(&editor, &PhotoListEditor::SelectionRequested, [&] { EXPECT_TRUE(editor.MovingPhoto()); });
    editor.MovePhoto(true);
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(editor.MovingPhoto());
    EXPECT_EQ(editor.Details().Title, "p1"); // the moved photo is still the one shown
    EXPECT_EQ(model.Photo(0).Item.Title, "p1");
}

// Titles come from Item.Title, not from the sub-text, as the changed title of photo 2 shows. The
// title-page list holds photos 0 and 3, the multiples of three.
TEST(PhotoExportListsTest, ParallelListsInAlbumOrder) {
    album::AlbumData a = photolisttest::NumberedAlbum("/f/", 4);
    a.Photos[2].Item.Title = "inny tytuł"; // the record's title is what the output uses
    a.Photos[1].Item.Description = "opis\r\ndrugi";
    const PhotoExportLists lists = CollectExportLists(a);
    EXPECT_EQ(lists.PhotoFiles, (QStringList{"/f/p0.jpg", "/f/p1.jpg", "/f/p2.jpg", "/f/p3.jpg"}));
    EXPECT_EQ(lists.PhotoTitles, (QStringList{"p0", "p1", "inny tytuł", "p3"}));
    EXPECT_EQ(lists.PhotoDescriptions, (QStringList{"d0", "opis\r\ndrugi", "d2", "d3"}));
    EXPECT_EQ(lists.TitlePagePhotos, (QStringList{"/f/p0.jpg", "/f/p3.jpg"}));
    // An empty album gives empty lists.
    EXPECT_EQ(CollectExportLists({}), PhotoExportLists{});
}
