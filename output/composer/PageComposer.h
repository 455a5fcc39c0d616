#pragma once
// The album page composer: lays out and draws one page of a PDF album on the document's current
// page, either a photo page (title band, rendered photo, description below or beside it,
// separator, background fills) or the album's title page (album name, description column and up
// to three framed, tilted photos). Every page is sized to its content. Positions are points from
// the page's top-left corner, y downward; computed values are truncated toward zero.
#include "photos/PhotoStyle.h"
#include "photos/RenderAhead.h"

#include <QString>

#include <array>

namespace pdf {
class TPdfDocument;
}

namespace composer {

// The width the title page's photos are rendered at: their own width (plus the margin).
constexpr int kTitlePhotoWidth = 9999999;

// Author modes (the export dialog's AdvComboBoxPDFPolozenieAutora).
enum AuthorMode : int {
    AuthorNone = 0,
    AuthorInDescription = 1,
    AuthorOnPhoto = 2,
    AuthorDescriptionOrPhoto = 3
};

// Where the author text goes: appended to the description after an empty line, or stamped on
// the photo. description is changed in place; the stamp is returned. The untouched placeholder of
// the settings goes nowhere (PublishedAuthor).
QString ApplyAuthorMode(int mode, const QString &author, QString &description);

// Line height of a font as the page layout uses it: the canvas text height at 96 pixels per
// inch, taken to points and truncated (in extended precision, as the layout always computed it).
int LayoutLineHeight(const QString &face, int size, bool bold, bool italic);

// A photo rendered for a photo page: the scratch JPEG and its size.
struct PreparedPhoto {
    QString scratchPath;
    double width = 0;
    double height = 0;
    QString description; // with the author text applied
};

class AlbumPageComposer {
public:
    // Largest rendered photo for the next run; 999999999 means no limit. Set before every run.
    double MaxPhotoWidth = 0;
    double MaxPhotoHeight = 0;
    // The title page's photos, "" where there is none; set before every title page.
    std::array<QString, 3> TitlePagePhotoPaths;
    // The photo title and description style, read at every page.
    PhotoStyle Style;

    // Composes the current page of `document`. Title page: photoPath is unused, title is the album
    // name and description the album description. Returns 1 when the page was composed (or the
    // render alone was asked for with skip), 0 when the photo could not be rendered (the page is
    // then left untouched).
    int ComposeAlbumPage(bool titlePage, pdf::TPdfDocument &document, const QString &photoPath, bool skip,
                         bool unused, const QString &title, const QString &description, int authorMode);

    // The two halves of a photo page, so a caller can leave out a photo that cannot be rendered
    // before it adds a page for it. PreparePhoto renders into the scratch file (false on failure);
    // ComposePhotoPage lays the prepared photo out on the current page.
    bool PreparePhoto(const QString &photoPath, const QString &description, int authorMode,
                      PreparedPhoto &out) const;
    void ComposePhotoPage(pdf::TPdfDocument &document, const PreparedPhoto &photo, const QString &title);
    void ComposeTitlePage(pdf::TPdfDocument &document, const QString &albumName,
                          const QString &albumDescription);

    // The render PreparePhoto asks for, so an export run can have it made ahead on worker threads.
    photos::RenderRequest RenderRequestFor(const QString &photoPath, const QString &description,
                                           int authorMode) const;

    // Writes (or only measures) a text block in the box (left, top, right, bottom) and returns the
    // y below its last line (top when there is none). alignment: 2 centre, 3 right, else left.
    // The colour and font are set on the page also when only measuring.
    int WriteTextBlock(bool measureOnly, pdf::TPdfDocument &document, int left, int top, int right,
                       int bottom, TColor color, int fontSize, const QString &text, int alignment,
                       const QString &fontFace, bool italic, bool bold, bool pageBreak = false,
                       int topAfterBreak = 0, int bottomMargin = 0);

    // Draws a photo with a white and grey frame in a box at (x, y), after turning the page's
    // drawing by `angle` degrees about its PDF origin; the turn stays in force afterwards. An empty
    // or unreadable path only turns. Returns y plus the photo's vertical offset in the box.
    int PlaceFramedPhoto(pdf::TPdfDocument &document, const QString &photoPath, int x, int y, int boxWidth,
                         int boxHeight, double angle);

private:
    // What the two kinds of page share: page size, bands, fills, separator, title, description.
    struct PageContent {
        bool titlePage = false;
        long double width = 0; // rendered size (title page: 600 x 600)
        long double height = 0;
        QString title;
        QString description;
    };
    struct PageGeometry {
        long double drawW = 0, drawH = 0;
        long double pageH = 0;
        int offX = 0, offY = 0;
        int titleBand = 0;
    };
    PageGeometry LayOutPage(pdf::TPdfDocument &document, const PageContent &content);
    int DescriptionSize(bool titlePage) const;
};

} // namespace composer
