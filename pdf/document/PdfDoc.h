#pragma once
// TPdfDocument: one PDF document under construction. Set the properties, BeginDoc, draw on the
// current page, AddPage for every further page, EndDoc writes the whole file.
#include "pdf/document/PdfDocTypes.h"
#include "pdf/document/PdfOutline.h"
#include "pdf/document/PdfWriterHooks.h"
#include "pdf/filters/PdfFilters.h"
#include "pdf/objects/PdfObjectTable.h"
#include "pdf/objects/PdfObjects.h"
#include "pdf/page/PdfPage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class QImage;

namespace pdf {

class TFontFaceCache; // pdf/fonts
struct TPdfGraphic;   // pdf/images
class TPdfPara;       // pdf/paragraphs
struct TPdfParagraphState;
enum TPdfJustificationType : std::uint8_t;
enum TTIFFPaintType : std::uint8_t; // pdf/images

class TPdfDocument : public TPdfObjectTable {
public:
    TPdfDocument();
    ~TPdfDocument() override;

    // Published properties. Plain members are read and written directly; the others have setters.
    bool AutoLaunch() const { return m_autoLaunch; }
    void SetAutoLaunch(bool value) { m_autoLaunch = value; }
    bool ShowInfo = true;
    QString Author = QStringLiteral("Vellumo PDF");
    QString Keywords = QStringLiteral("Vellumo PDF album");
    QString Subject;
    QString Title = QStringLiteral("Vellumo PDF Document");
    QString FileName;
    TPDFVersType Version = pdf15;
    QByteArray UserPassword;  // system code page
    QByteArray OwnerPassword; // system code page
    bool ActivateProtection = false;
    TPdfKeyType CryptKeyLength() const { return m_keyType; }
    void SetCryptKeyType(TPdfKeyType value);
    int SecurityRevision() const { return m_securityRevision; }
    TPdfProtectOptions ProtectOptions;
    const QStringList &NotEmbeddedFonts() const { return m_notEmbeddedFonts; }
    void SetNEmbeddedFont(const QStringList &fonts) { m_notEmbeddedFonts = fonts; }
    TPdfPageLayout PageLayout() const { return m_pageLayout; }
    void SetPageLayout(TPdfPageLayout value) { m_pageLayout = value; }
    TPdfPageMode PageMode = pmUseNone;
    int PagesCount() const { return m_pagesCount; }
    bool StandardFontEmulation() const { return m_standardFontEmulation; }
    void SetStandardFontEmulation(bool value) { m_standardFontEmulation = value; }
    bool FontEmbedding = true;
    TPdfViewerPreferences ViewerPreferences() const { return m_viewerPreferences; }
    void SetViewerPreferences(TPdfViewerPreferences value);
    int JpegQuality = 100;
    TPdfCompressionMethod Compression() const { return m_compression; }
    void SetCompressionMethod(TPdfCompressionMethod value) { m_compression = value; }
    bool KeepImageAspectRatio = false;
    int Resolution() const { return m_resolution; }
    void SetResolution(int value);
    double ResolutionScale() const { return m_resolutionScale; }
    bool ParaAutoAddPage = true;
    TPdfImageCompressionType ImageCompressionType = icFlate;

    // Lifecycle.
    void BeginDoc(bool flag = false);
    int AddPage();
    void SetCurrentPageNumber(int index); // "Invalid page number."
    void EndDoc();                        // "Invalid pages object.", "Invalid filename."
    platform::MetafileCanvas *GetCanvas() const;
    void SetOutputStream(QIODevice *stream); // "Cannot set OutputStream value - document in progress."
    void SetActionScript(TPdfActionScriptType type, const QString &script);
    TPdfDocOutlineObject *GetOutlineRoot();
    // Writes the file through a temporary file and a rename, then opens it when AutoLaunch is set.
    void SaveToFile(const QString &fileName);

    // Images (pdf/images): each call adds one image object and returns its index in ImageTable,
    // which ShowImage takes. Image data is spooled to a temporary file until the file is written.
    int AddImageFromFile(const QString &fileName, TPdfImageCompressionType compression, bool isMask = false,
                         int maskNumber = -1);
    int AddImage(const QImage &bitmap, TPdfImageCompressionType compression, bool isMask = false,
                 int maskNumber = -1);
    int AddImageFromTIFF(const QImage &bitmap, TPdfImageCompressionType compression);
    void AddTiffFromFile(const QString &fileName, TPdfImageCompressionType compression, TTIFFPaintType paintType);
    int MapImage(const TPdfGraphic &graphic, TPdfImageCompressionType compression, bool isMask, int maskNumber);

    // Reading an existing file (pdf/reader): fills the object table and PageList before BeginDoc;
    // returns the page count (0 for an encrypted file). "The file is damaged." on broken input.
    int LoadFromFile(const QString &fileName);
    int LoadFromStream(QIODevice &stream);
    // True when a content line of some page shows a non-empty string with Tj (pdf/filters). The
    // pages' content decodes within one DecodedSizeLimit for the whole document; past it, or out
    // of memory, TDecodeLimitError.
    bool GetIsHaveSimpleText() const;
    // Decoded size allowed to one stream of a loaded file (all filters of its chain together).
    qint64 DecodedSizeLimit = kMaxDecodedStreamSize;
    // Decodes the stream a loaded page draws into (its last content stream), or gives the page a
    // stream of its own after it when that one cannot be decoded here; returns the stream to draw
    // into, null when the page has none. The page calls it once something is drawn on it.
    TPdfStreamObject *prepareContentsForDrawing(TPdfDictionaryObject *page);
    // Page editing (pdf/pageedit), between BeginDoc and EndDoc.
    void DeletePage(int position);                        // "Invalid page number"
    void DeleteObj(TPdfObject *obj, bool recursive);
    TPdfObject *CopyObject(const TPdfDocument &source, TPdfObject *obj);
    void CopyPageFromDocument(const TPdfDocument &source, int sourcePosition, int destinationPosition);

    // Files attached to the document (pdf/annotations): the file's name, description and bytes
    // go into the catalog's /EmbeddedFiles name tree.
    void AddDocumentAttachment(const QString &path, const QByteArray &description);

    // Paragraph text flow (pdf/paragraphs). CreateParagraph returns the new definition's 1-based
    // index; BeginParagraph raises "Incorrect paragraph index." for an unknown one.
    int CreateParagraph(float indent, TPdfJustificationType justification, float leftMargin, float rightMargin,
                        float top, float bottomMargin);
    void BeginParagraph(int index);
    void EndParagraph();
    TPdfPara *CurrentParagraph() const;
    TPdfParagraphState &ParagraphState();

    TPdfPage *CurrentPage() const { return m_currentPage.get(); }
    int CurrentPageIndex() const { return m_currentPageIndex; }
    bool DocumentStarted() const { return m_documentStarted; }
    bool FontIsEmbedded(const QString &baseFontName) const {
        return !m_notEmbeddedFonts.contains(baseFontName);
    }

    TPdfDictionaryObject *Catalog() const { return DictionaryAt(CatalogIndex); }
    TPdfDictionaryObject *Info() const { return DictionaryAt(InfoIndex); }
    TPdfDictionaryObject *Pages() const { return DictionaryAt(PagesIndex); }

    // State shared with the other areas of the writer.
    std::vector<TPdfPageEntry> PageList; // reader, page deletion and copying edit it
    QDateTime CreationTime;              // both Info dates
    int FontCounter = 0;                 // fonts: next "F" number to try
    QList<QByteArray> FontResourceNames; // fonts: names given in the document
    int ImageCounter = 0;                // images: next "Im" number to try
    std::vector<TPdfImageObject> ImageTable;
    std::shared_ptr<TFontFaceCache> FontFaces; // fonts: faces parsed once per document
    bool DocumentLoaded = false;  // reader
    bool SourceEncrypted = false; // reader
    std::array<float, 4> DefaultPageBox{0, 0, 595, 842};
    bool DefaultPageBoxKnown = false;
    int PageFillIndex = 0;
    void SetPagesCount(int count) { m_pagesCount = count; } // reader and page deletion
    std::vector<std::unique_ptr<TPdfDocOutlineObject>> OutlineItems;
    TPdfWriterHooks Hooks;

private:
    // Closes the current page and stores its fonts; with parkObjects its dictionary and the
    // objects its release made are parked in the spool file (entries come back on their next use).
    void releaseCurrentPage(bool parkObjects = false);
    void writeInfo(const QByteArray &creator);
    QByteArray makeFileID() const;
    TPdfDictionaryObject *requirePages() const;
    void requireStarted() const;

    bool m_autoLaunch = true;
    TPdfKeyType m_keyType = k40;
    int m_securityRevision = 2;
    QStringList m_notEmbeddedFonts;
    TPdfPageLayout m_pageLayout = plSinglePage;
    int m_pagesCount = 0;
    bool m_standardFontEmulation = true;
    TPdfViewerPreferences m_viewerPreferences;
    bool m_viewerPreferencesSet = false;
    TPdfCompressionMethod m_compression = cmFlateDecode;
    int m_resolution = 72;
    double m_resolutionScale = 1.0;

    std::unique_ptr<TPdfPage> m_currentPage;
    int m_currentPageIndex = -1;
    bool m_documentStarted = false;
    bool m_documentWritten = false;
    QIODevice *m_outputStream = nullptr;
    std::array<QString, 6> m_actionScripts;
    std::unique_ptr<TPdfDocOutlineObject> m_outlineRoot;
    std::shared_ptr<TPdfParagraphState> m_paragraphs; // made on first use
    // Source object (number, generation) -> its copy, during one CopyPageFromDocument.
    std::map<std::pair<std::int32_t, std::int32_t>, TPdfObject *> m_copyMap;
    int m_copyDepth = 0;
};

} // namespace pdf
