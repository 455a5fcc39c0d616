/*
 * Lays out album PDF pages: a photo page with a title band, the photo, and its description below
 * or beside it, or a title page with a three-photo collage. ComposeAlbumPage renders the photo to
 * a scratch JPEG through PreparePhoto. LayOutPage then sizes the document's current page, fills
 * its bands and writes its texts, and ComposePhotoPage places the image at the geometry LayOutPage
 * returns. WriteTextBlock serves both passes: measuring, which gives a height, and drawing. Layout
 * reads MaxPhotoWidth, MaxPhotoHeight and Style.
 */
#include "output/composer/PageComposer.h"

#include "output/composer/PageText.h"
#include "output/composer/TextBlockLayout.h"
#include "pdf/document/PdfDoc.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoRender.h"
#include "platform/CodePage.h"
#include "platform/CommonHelpers.h"
#include "platform/fonts/FontService.h"

#include <algorithm>
#include <cmath>

namespace composer {

namespace {

constexpr TColor kBlack = 0;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGrey = 0x808080;
// Text blocks are measured and drawn in boxes whose bottom nothing reads.
constexpr int kOpenBottom = 600;
constexpr int kTitleAlign = AlignCentre;
// Space kept below a description column that had to make the page taller.
constexpr int kColumnBottomMargin = 10;

int Trunc(long double v) {
    return photos::TruncToInt(v);
}

pdf::TFontStyles StylesOf(bool bold, bool italic) {
    pdf::TFontStyles styles;
    if (bold)
        styles.Include(pdf::fsBold);
    if (italic)
        styles.Include(pdf::fsItalic);
    return styles;
}

} // namespace

// Splits the published author between the description, changed in place, and the photo's stamp,
// which is returned. In AuthorDescriptionOrPhoto mode an empty description yields the author as
// the stamp, while "Sea" becomes "Sea\r\n\r\n<author>" with no stamp. Any other unlisted mode
// leaves the description alone and returns no stamp.
QString ApplyAuthorMode(int mode, const QString &setAuthor, QString &description) {
    const QString author = PublishedAuthor(setAuthor);
    const QString separator = QStringLiteral("\r\n\r\n");
    switch (mode) {
    case AuthorInDescription:
        description =
            description.isEmpty() ? TrimControl(author) : TrimControl(description + separator + author);
        return {};
    case AuthorOnPhoto:
        return author;
    case AuthorDescriptionOrPhoto:
        if (description.isEmpty())
            return author;
        description = TrimControl(description + separator + author);
        return {};
    default:
        return {};
    }
}

int LayoutLineHeight(const QString &face, int size, bool bold, bool italic) {
    // Worked example: a 16-pixel height gives 16 * 72 = 1152, times the constant just under 12, so
    // 11 rather than 12; 15 pixels give 1080 -> 11.25 -> 11.
    const int height = platform::FontService::Get().CanvasTextMetrics(face, bold, italic, size, 96).Height;
    // The layout multiplied by this constant (not by 72 / 96) in extended precision, so a height
    // that is a multiple of 4 pixels ends just below a whole number and truncates one lower.
    return Trunc(static_cast<long double>(height * 72) * 0.010416666666666666L);
}

// The limits are MaxPhotoWidth and MaxPhotoHeight truncated. The caption has an empty title on
// top, in the title style and band colour, plus the stamp ApplyAuthorMode gives. The description
// it alters is discarded here.
photos::RenderRequest AlbumPageComposer::RenderRequestFor(const QString &photoPath,
                                                          const QString &description, int authorMode) const {
    QString text = description;
    const QString stamp = ApplyAuthorMode(authorMode, Style.author, text);
    photos::RenderRequest request;
    request.photoPath = photoPath;
    request.maxWidth = Trunc(MaxPhotoWidth);
    request.maxHeight = Trunc(MaxPhotoHeight);
    request.frame = true;
    request.caption = photos::PhotoCaption{
        QString(), Style.titlePosition, true, Style.title.background, Style.title, stamp};
    return request;
}

bool AlbumPageComposer::PreparePhoto(const QString &photoPath, const QString &description, int authorMode,
                                     PreparedPhoto &out) const {
    const photos::RenderRequest r = RenderRequestFor(photoPath, description, authorMode);
    // RenderRequestFor keeps only the stamp, so the author mode is applied again to a copy to get
    // the description the page will print.
    QString text = description;
    ApplyAuthorMode(authorMode, Style.author, text);
    double w = 0, h = 0;
    const QString prepared = RenderPhotoWithCaption(
        r.photoPath, r.maxWidth, r.maxHeight, r.frame, w, h, r.caption.title, r.caption.titleAlignment,
        r.caption.titleOnTop, r.caption.bandColor, r.caption.font, r.caption.stamp);
    // A failed render leaves out untouched and makes ComposeAlbumPage return 0.
    if (prepared.isEmpty())
        return false;
    out.scratchPath = prepared;
    out.width = w;
    out.height = h;
    out.description = text;
    return true;
}

int AlbumPageComposer::ComposeAlbumPage(bool titlePage, pdf::TPdfDocument &document, const QString &photoPath,
                                        bool skip, bool /*unused*/, const QString &title,
                                        const QString &description, int authorMode) {
    // A title page needs no prepared photo and always counts as done.
    if (titlePage) {
        ComposeTitlePage(document, title, description);
        return 1;
    }
    PreparedPhoto photo;
    if (!PreparePhoto(photoPath, description, authorMode, photo))
        return 0;
    // With skip the photo is still rendered, so its scratch file is made, but nothing is added to
    // the document.
    if (skip)
        return 1;
    ComposePhotoPage(document, photo, title);
    return 1;
}

// A title page's description is set two points larger than a photo page's.
int AlbumPageComposer::DescriptionSize(bool titlePage) const {
    return Style.description.fontSize + (titlePage ? 2 : 0);
}

AlbumPageComposer::PageGeometry AlbumPageComposer::LayOutPage(pdf::TPdfDocument &document,
                                                              const PageContent &content) {
    pdf::TPdfPage *page = document.CurrentPage();
    const PhotoTextStyle &ts = Style.title;
    const PhotoTextStyle &ds = Style.description;
    const bool tp = content.titlePage;
    // These read the page anew on each call, because the steps below change its width and height
    // several times.
    const auto PW = [&] { return static_cast<long double>(page->GetPageWidth()); };
    const auto PH = [&] { return static_cast<long double>(page->GetPageHeight()); };

    page->SetPageSize(pdf::psUserDefined);
    page->SetOrientation(pdf::vpoPortrait);

    PageGeometry g;
    const long double boxW = tp ? 200 : MaxPhotoWidth;
    const long double boxH = tp ? 200 : MaxPhotoHeight;
    // The photo is only shrunk, never enlarged: 1200 x 800 into a 900 x 600 box gives scale 4/3
    // and 900 x 600, a page of 910 x 610 and offsets of 5.
    long double scale = 1;
    if (content.width > boxW || content.height > boxH)
        scale = std::max(content.width / boxW, content.height / boxH);
    g.drawW = content.width / scale;
    g.drawH = content.height / scale;
    // A title page is a fixed 700 x 500 with its box at 100, 100; a photo page keeps 5 around the
    // drawn photo.
    const long double pageW = tp ? 700 : std::max(g.drawW, 0.0L) + 10;
    g.pageH = tp ? 500 : std::max(g.drawH, 0.0L) + 10;
    g.offX = tp ? 100 : std::max(0, Trunc((pageW - g.drawW) * 0.5L));
    g.offY = tp ? 100 : std::max(0, Trunc((g.pageH - g.drawH) * 0.5L));

    const QString &description = content.description;
    const int position = Style.descriptionPosition;
    // On a title page the description always goes beside. Otherwise it does only when there is one
    // and the position is 1, or when the position is anything but 0 and the page is taller than
    // wide.
    const bool beside =
        tp || (!description.isEmpty() && (position == 1 || (position != 0 && g.pageH > pageW)));

    page->SetPageWidth(static_cast<float>(pageW));
    int titleBand = 0;
    // A measuring pass: the band is the text's height plus 20, and stays 0 for an empty text.
    if (!content.title.isEmpty())
        titleBand = WriteTextBlock(true, document, 10, 0, Trunc(PW() - 10), kOpenBottom, kBlack, ts.fontSize,
                                   content.title, kTitleAlign, ts.fontName, ts.italic, ts.bold) +
                    20;
    int descBand = 0;
    if (!description.isEmpty())
        descBand = WriteTextBlock(true, document, 10, 0, Trunc(PW() - 10), kOpenBottom, kBlack, ds.fontSize,
                                  description, AlignLeft, ds.fontName, ds.italic, ds.bold) +
                   20;
    g.titleBand = titleBand;

    // The description column beside the photo: from right of the photo to the page's right margin.
    const auto columnLeft = [&] { return Trunc(g.offX + g.drawW + 10); };
    const int columnTop = titleBand + (tp ? 50 : 10);
    if (beside) {
        // Beside the photo no description band is counted in the height; the width is then derived
        // from that height.
        page->SetPageHeight(static_cast<float>(titleBand + g.pageH));
        if (!tp)
            page->SetPageWidth(static_cast<float>(PH())); // a square page
        // Leaves at least 250 to the right of the photo for the description column.
        if (PW() < g.drawW + 250)
            page->SetPageWidth(static_cast<float>(g.drawW + 250));
        // A description longer than the photo is tall makes the page taller, so that no line
        // falls below the page's edge.
        if (!description.isEmpty()) {
            const int end =
                WriteTextBlock(true, document, columnLeft(), columnTop, Trunc(PW() - 10), Trunc(PH()), kBlack,
                               DescriptionSize(tp), description, AlignLeft, ds.fontName, ds.italic, ds.bold);
            // The column is measured at the page's current width and height; end is where its last
            // line finishes.
            if (end > PH() - kColumnBottomMargin)
                page->SetPageHeight(static_cast<float>(end + kColumnBottomMargin));
        }
    } else {
        page->SetPageHeight(static_cast<float>(descBand + g.pageH + titleBand));
    }

    // Background fills: title band, description band, photo area (beside a tall description
    // column the photo area reaches down to the page's bottom).
    const long double photoArea = beside ? std::max(g.pageH, PH() - titleBand) : g.pageH;
    page->SetRGBFillColor(ts.background);
    page->Rectangle(0, 0, static_cast<float>(PW()), static_cast<float>(titleBand));
    page->Fill();
    page->SetRGBFillColor(ds.background);
    page->Rectangle(0, static_cast<float>(titleBand + g.pageH), static_cast<float>(PW()),
                    static_cast<float>(descBand));
    page->Fill();
    // The photo area takes the description's background, not the title's.
    page->SetRGBFillColor(ds.background);
    page->Rectangle(0, static_cast<float>(titleBand), static_cast<float>(PW()),
                    static_cast<float>(photoArea));
    page->Fill();

    // Separator, drawn along the top edge too when there is no title.
    page->SetRGBStrokeColor(Style.separatorColor);
    page->SetLineWidth(static_cast<float>(Style.separatorSize / 2));
    page->MoveTo(0, static_cast<float>(titleBand));
    page->LineTo(static_cast<float>(PW()), static_cast<float>(titleBand));
    page->Stroke();

    // The title is measured centred but drawn with Style.titlePosition + 1 as its alignment.
    WriteTextBlock(false, document, 10, 10, Trunc(PW() - 10), kOpenBottom, kBlack, ts.fontSize, content.title,
                   Style.titlePosition + 1, ts.fontName, ts.italic, ts.bold);

    if (beside) {
        const int left = columnLeft(), right = Trunc(PW() - 10), bottom = Trunc(PH());
        int top = columnTop;
        const int end = WriteTextBlock(true, document, left, top, right, bottom, kBlack, DescriptionSize(tp),
                                       description, AlignLeft, ds.fontName, ds.italic, ds.bold);
        // Beside a photo the text is set low, ending titleBand + 10 above the page's bottom edge.
        if (!tp && bottom - end > top)
            top = bottom - end;
        // Example with no title: bottom 610, columnTop 10, measured end 200. Since 610 - 200 = 410
        // > 10, top becomes 410, and the 190 of text ends at 600.
        WriteTextBlock(false, document, left, top, right, bottom, kBlack, DescriptionSize(tp), description,
                       AlignLeft, ds.fontName, ds.italic, ds.bold);
    } else {
        // Below the photo, the description starts 10 under the photo area.
        WriteTextBlock(false, document, 10, Trunc(titleBand + g.pageH + 10), Trunc(PW() - 10), kOpenBottom,
                       kBlack, ds.fontSize, description, AlignLeft, ds.fontName, ds.italic, ds.bold);
    }
    return g;
}

void AlbumPageComposer::ComposePhotoPage(pdf::TPdfDocument &document, const PreparedPhoto &photo,
                                         const QString &title) {
    // Layout comes first, because the image's position comes from the geometry and page size it
    // sets.
    const PageGeometry g = LayOutPage(document, {false, photo.width, photo.height, title, photo.description});
    const int index = document.AddImageFromFile(photo.scratchPath, pdf::icJpeg, false, -1);
    document.CurrentPage()->ShowImage(index, g.offX, g.titleBand + g.offY, g.drawW, g.drawH, 0);
}

void AlbumPageComposer::ComposeTitlePage(pdf::TPdfDocument &document, const QString &albumName,
                                         const QString &albumDescription) {
    // The 600 x 600 content in the 200 box gives scale 3. The page is 700 x 500, so k = (500 -
    // 300) / 4 = 50 and x = 50, putting photos at tb + 50, tb + 125 and tb + 250.
    // TitlePagePhotoPaths must hold at least three entries.
    const PageGeometry g = LayOutPage(document, {true, 600, 600, albumName, albumDescription});
    // The collage: three photos in 200 x 150 boxes, the turns adding up to +6, 0 and -6 degrees.
    const int k = Trunc((g.pageH - 2 * 150) * 0.25L);
    const int x = g.offX / 2;
    const int tb = g.titleBand;
    PlaceFramedPhoto(document, TitlePagePhotoPaths[0], x, tb + k, 200, 150, 6);
    // An empty path only turns, here by -12, so the next call's +6 sets the second photo at 0 and
    // the third's -6 sets it at -6.
    PlaceFramedPhoto(document, QString(), x, 0, 200, 150, -12);
    PlaceFramedPhoto(document, TitlePagePhotoPaths[1], x, Trunc(150 * 0.5L + tb + k), 200, 150, 6);
    PlaceFramedPhoto(document, TitlePagePhotoPaths[2], x, 2 * k + tb + 150, 200, 150, -6);
    PlaceFramedPhoto(document, QString(), x, 0, 200, 150, -12);
}

int AlbumPageComposer::WriteTextBlock(bool measureOnly, pdf::TPdfDocument &document, int left, int top,
                                      int right, int bottom, TColor color, int fontSize, const QString &text,
                                      int alignment, const QString &fontFace, bool italic, bool bold,
                                      bool pageBreak, int topAfterBreak, int bottomMargin) {
    (void)bottom;
    pdf::TPdfPage *page = document.CurrentPage();
    const auto selectFont = [&] {
        page->SetRGBColor(color);
        page->SetFont(fontFace, StylesOf(bold, italic), static_cast<float>(fontSize), 0, false);
    };
    selectFont();
    // The line height comes from the same face that the page measures and embeds.
    const int lineHeight = LayoutLineHeight(PageFontFace(*page, fontFace), fontSize, bold, italic);
    // Widths are truncated to whole units, as the layout counts them.
    const LineWidthFn width = [&](const QString &line) { return Trunc(PageLineWidth(*page, line)); };
    const std::vector<LaidOutLine> lines = LayoutTextLines(text, right - left, alignment, width);
    int y = top;
    for (const LaidOutLine &line : lines) {
        if (!measureOnly)
            PageTextOut(*page, static_cast<float>(left + line.x), static_cast<float>(y), line.text);
        y += lineHeight;
        // The check follows each line, so a break comes before the next line; one after the last
        // line still adds a page.
        if (pageBreak && y >= page->GetPageHeight() - bottomMargin) {
            document.AddPage();
            page = document.CurrentPage();
            // A new page starts in the writer's default font and colour.
            selectFont();
            y = topAfterBreak;
        }
    }
    return y;
}

// Draws one collage photo. It is rendered to kTitlePhotoWidth, shrunk into the box and centred,
// then shown in a space turned by angle. An empty path or a failed render only applies the turn
// and returns y unchanged.
int AlbumPageComposer::PlaceFramedPhoto(pdf::TPdfDocument &document, const QString &photoPath, int x, int y,
                                        int boxWidth, int boxHeight, double angle) {
    pdf::TPdfPage *page = document.CurrentPage();
    // Degrees to radians with pi taken as 3.1415, as the collage always turned.
    const long double r = static_cast<long double>(angle) * 0.01745277777777778L;
    // For angle 6, r is about 0.1047.
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    // The turn has no translation part, so it pivots about the current origin and moves the
    // photo's position as well.
    const auto turn = [&] { page->Concat(c, s, -s, c, 0, 0); };
    if (photoPath.isEmpty()) {
        turn();
        return y;
    }
    double w = 0, h = 0;
    const QString prepared = RenderPhotoToWidth(photoPath, kTitlePhotoWidth, false, w, h);
    if (prepared.isEmpty()) {
        turn();
        return y;
    }
    long double scale = 1;
    if (w > boxWidth || h > boxHeight)
        scale = std::max(static_cast<long double>(w) / boxWidth, static_cast<long double>(h) / boxHeight);
    const long double drawW = w / scale, drawH = h / scale;
    const int offX = Trunc((boxWidth - drawW) * 0.5L);
    const int offY = Trunc((boxHeight - drawH) * 0.5L);
    const int index = document.AddImageFromFile(prepared, pdf::icJpeg, false, -1);
    // The box sits 10 in from the x and y given.
    x += 10;
    y += 10;
    turn();
    page->ShowImage(index, x + offX, y + offY, drawW, drawH, 0);
    const auto frame = [&](int inset) {
        page->Rectangle(static_cast<float>(x + offX - inset), static_cast<float>(y + offY - inset),
                        static_cast<float>(drawW + 2 * inset), static_cast<float>(drawH + 2 * inset));
        page->Stroke();
    };
    page->SetLineWidth(3);
    page->SetRGBStrokeColor(kWhite);
    frame(1);
    frame(2);
    page->SetLineWidth(1);
    page->SetRGBStrokeColor(kGrey);
    frame(3);
    // Returns the drawn photo's top, inset and centring included.
    return y + offY;
}

} // namespace composer
