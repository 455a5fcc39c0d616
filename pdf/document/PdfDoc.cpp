/*
 * Builds and writes one PDF document held in an object table. BeginDoc either takes a loaded file
 * as it is, or creates the catalog, info and page-tree dictionaries and a first page, and records
 * their table indices. AddPage and SetCurrentPageNumber change which page is current. Only one
 * TPdfPage object exists at a time: switching pages closes the old one, stores its fonts and parks
 * its objects. EndDoc fills in the catalog, outline, page tree and info, and then serializes the
 * document once, either to the output stream or to FileName. requireStarted enforces the call
 * order: BeginDoc first, nothing after EndDoc.
 */
#include "pdf/document/PdfDoc.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FileWrite.h"
#include "platform/Md5.h"
#include "platform/Ui.h"

#include <QIODevice>
#include <QLocale>

#include <cerrno>

namespace pdf {
namespace {

// Messages are built from Latin-1 literals; every message passed here is plain ASCII.
platform::Exception error(const char *text) {
    return platform::Exception(QString::fromLatin1(text));
}

// A value outside the four listed cases falls back to SinglePage.
const char *layoutName(TPdfPageLayout layout) {
    switch (layout) {
    case plSinglePage:
        return "SinglePage";
    case plOneColumn:
        return "OneColumn";
    case plTwoColumnLeft:
        return "TwoColumnLeft";
    case plTwoColumnRight:
        return "TwoColumnRight";
    }
    return "SinglePage";
}

// A value outside the listed cases falls back to UseNone.
const char *modeName(TPdfPageMode mode) {
    switch (mode) {
    case pmUseNone:
        return "UseNone";
    case pmUseOutlines:
        return "UseOutlines";
    case pmUseThumbs:
        return "UseThumbs";
    case pmFullScreen:
        return "FullScreen";
    case pmUseAttachments:
        return "UseAttachments";
    }
    return "UseNone";
}

} // namespace

// CreationTime is taken at construction, so both Info dates show when the object was made, not
// when BeginDoc or EndDoc ran.
TPdfDocument::TPdfDocument() : CreationTime(platform::Clock::Now()), Hooks(DefaultWriterHooks()) {}

TPdfDocument::~TPdfDocument() {
    // Pages and outline items point into the object table; let them go first.
    m_currentPage.reset();
    OutlineItems.clear();
    m_outlineRoot.reset();
    CloseIndirectObjects();
}

void TPdfDocument::SetCryptKeyType(TPdfKeyType value) {
    m_keyType = value;
    // Revision 2 is used only for k40; every other key type gets revision 3.
    m_securityRevision = value == k40 ? 2 : 3;
}

void TPdfDocument::SetViewerPreferences(TPdfViewerPreferences value) {
    m_viewerPreferences = value;
    m_viewerPreferencesSet = true;
}

void TPdfDocument::SetResolution(int value) {
    m_resolution = value;
    // The scale is relative to 72 units per inch: a value of 144 gives 2.0 and 72 gives 1.0.
    m_resolutionScale = value / 72.0;
}

void TPdfDocument::SetOutputStream(QIODevice *stream) {
    // After BeginDoc the target is fixed. EndDoc writes to this stream when one is set, and to
    // FileName otherwise.
    if (m_documentStarted)
        throw error("Cannot set OutputStream value - document in progress.");
    m_outputStream = stream;
}

void TPdfDocument::SetActionScript(TPdfActionScriptType type, const QString &script) {
    // at() throws std::out_of_range for a type index past the six slots instead of writing outside
    // the array.
    m_actionScripts.at(static_cast<std::size_t>(type)) = script;
}

platform::MetafileCanvas *TPdfDocument::GetCanvas() const {
    // The result is null before BeginDoc, while no page is open, and after EndDoc has released the
    // last page.
    return m_currentPage ? m_currentPage->GetCanvas() : nullptr;
}

TPdfDocOutlineObject *TPdfDocument::GetOutlineRoot() {
    // The root is created on first request and lives until EndDoc resets it.
    if (!m_outlineRoot) {
        m_outlineRoot = std::make_unique<TPdfDocOutlineObject>();
        m_outlineRoot->Init(this);
    }
    return m_outlineRoot.get();
}

void TPdfDocument::requireStarted() const {
    // AddPage, SetCurrentPageNumber and EndDoc all go through this guard. They need BeginDoc
    // first, and none of them may run after EndDoc has set m_documentWritten.
    if (!m_documentStarted)
        throw error("The document has not been started (BeginDoc).");
    if (m_documentWritten)
        throw error("The document has already been written.");
}

QByteArray TPdfDocument::makeFileID() const {
    // The ID is the hex MD5 of the name bytes followed by a millisecond timestamp: 16 digest bytes
    // become 32 hex characters.
    bool lossless = false;
    QByteArray name = platform::ToSystemCodePage(FileName, &lossless);
    if (!lossless)
        name = FileName.toUtf8(); // so that two names never share one identifier source
    // The C locale keeps day names in English whatever the user's locale is, so the toLatin1
    // conversion below loses nothing.
    const QString stamp =
        QLocale::c().toString(platform::Clock::Now(), QStringLiteral("ddd dd-MM-yyyy hh:mm:ss.zzz"));
    return platform::Md5::Digest(name + stamp.toLatin1()).toHex();
}

void TPdfDocument::writeInfo(const QByteArray &creator) {
    TPdfDictionaryObject *info = Info();
    // When InfoIndex does not name a dictionary, no information is written.
    if (!info)
        return;
    // One date string serves as both CreationDate and ModDate.
    const QByteArray date = _DateTimeToPdfDate(CreationTime);
    info->AddStringValue("CreationDate", date);
    info->AddStringValue("Creator", creator);
    // Author, Title, Keywords and Subject go through PdfTextString; Creator is written as the
    // bytes given.
    info->AddStringValue("Author", PdfTextString(Author));
    info->AddStringValue("Title", PdfTextString(Title));
    info->AddStringValue("Keywords", PdfTextString(Keywords));
    info->AddStringValue("Subject", PdfTextString(Subject));
    info->AddStringValue("ModDate", date);
}

void TPdfDocument::BeginDoc(bool) {
    if (m_documentStarted)
        throw error("The document has already been started.");
    // This check runs before m_documentStarted is set, so a caller that is refused can change the
    // settings and call BeginDoc again.
    if (ActivateProtection && !Hooks.EnableEncrypt)
        throw error("Document protection is not available.");
    m_documentStarted = true;
    FileID = makeFileID();

    // For a loaded file, the reader has already filled the table and PageList. Only the first page
    // is opened, and protection and Info are updated.
    if (DocumentLoaded) {
        if (PagesCount() > 0)
            SetCurrentPageNumber(0);
        if (ActivateProtection)
            Hooks.EnableEncrypt(*this);
        writeInfo("Vellumo PDF");
    } else {
        m_pagesCount = 0;
        GetOutlineRoot();
        OutlineItems.clear();

        TPdfDictionaryObject *catalog = CreateIndirectDictionary();
        // Each index is read as ObjectCount() - 1 right after its object is created. The
        // encryption hook may add objects between the catalog and the info dictionary, so the
        // indices cannot be fixed numbers.
        CatalogIndex = ObjectCount() - 1;
        catalog->AddNameValue("Type", "Catalog");

        if (ActivateProtection)
            Hooks.EnableEncrypt(*this);

        CreateIndirectDictionary();
        InfoIndex = ObjectCount() - 1;
        writeInfo("Vellumo PDF library");

        TPdfDictionaryObject *pages = CreateIndirectDictionary();
        PagesIndex = ObjectCount() - 1;
        catalog->AddValue("Pages", pages);
        // For a new document this overrides any layout set before BeginDoc; call SetPageLayout
        // afterwards to change it.
        m_pageLayout = plOneColumn;
        pages->AddNameValue("Type", "Pages");
        // Kids starts empty; EndDoc rebuilds it from PageList.
        pages->AddValue("Kids", std::make_unique<TPdfArrayObject>(pages));
        pages->AddIntegerValue("Count", 0);

        // A new document always has one page after BeginDoc: PagesCount() is 1 and page 0 is
        // current.
        AddPage();
    }
    // Both branches reset the resource-name counters.
    FontCounter = 0;
    ImageCounter = 0;
}

TPdfDictionaryObject *TPdfDocument::requirePages() const {
    TPdfDictionaryObject *pages = Pages();
    if (!pages)
        throw error("Invalid pages object.");
    return pages;
}

int TPdfDocument::AddPage() {
    requireStarted();
    TPdfDictionaryObject *pages = requirePages();
    ++m_pagesCount;
    // /Count follows m_pagesCount only while it is a numeric object; any other value is left
    // alone.
    if (auto *count = pages->ValueByKey("Count"); count && count->ObjectType() == otNumeric)
        static_cast<TPdfNumericObject *>(count)->SetIntegerValue(m_pagesCount);

    TPdfDictionaryObject *page = CreateIndirectDictionary();
    page->AddNameValue("Type", "Page");
    page->AddValue("Parent", pages);
    auto *box = page->AddValue("MediaBox", std::make_unique<TPdfArrayObject>(page));
    // A4 in points: 595 × 842.
    for (float v : {0.0f, 0.0f, 595.0f, 842.0f})
        box->AddNumericValue(v);
    auto *resources = page->AddValue("Resources", std::make_unique<TPdfDictionaryObject>(page));
    auto *procSet = resources->AddValue("ProcSet", std::make_unique<TPdfArrayObject>(resources));
    procSet->AddNameValue("PDF");
    procSet->AddNameValue("Text");
    procSet->AddNameValue("ImageC");
    resources->AddValue("XObject", std::make_unique<TPdfDictionaryObject>(resources));

    // No empty /Filter or /DecodeParms: ClosePage sets the filter it uses.
    TPdfStreamObject *contents = CreateIndirectStream();
    // Length starts at 0.
    contents->Dictionary()->AddIntegerValue("Length", 0);
    page->AddValue("Contents", contents);

    // The entry keeps the page's object number and generation with the pointer.
    PageList.push_back({page, page->ID.ObjectNumber, page->ID.GenerationNumber});
    PageFillIndex = m_pagesCount;
    DefaultPageBox = {0, 0, 595, 842};
    // The default box is reset to A4 and marked as unknown for each new page.
    DefaultPageBoxKnown = false;

    // The new page becomes current, and the previous one is released and parked. The index is
    // zero-based, so the first page, added in BeginDoc, is 0.
    SetCurrentPageNumber(m_pagesCount - 1);
    m_currentPage->SetPageSize(psA4);
    // This overrides the 16-point font that SetCurrentPageNumber sets: pages made by AddPage start
    // at 10 points, while pages reopened later start at 16.
    m_currentPage->SetFont(QStringLiteral("Arial"), {}, 10, 0, false);
    return m_pagesCount - 1;
}

void TPdfDocument::releaseCurrentPage(bool parkObjects) {
    if (!m_currentPage)
        return;
    // The page goes away even when closing it fails, so a later call never meets a half-closed page.
    std::unique_ptr<TPdfPage> page = std::move(m_currentPage);
    m_currentPageIndex = -1;
    // Objects created by ClosePage and StoreFonts get indices from firstStored upwards; the loop
    // below parks those.
    const int firstStored = ObjectCount();
    page->ClosePage();
    page->StoreFonts();
    TPdfDictionaryObject *pageDictionary = page->PageDictionary();
    page.reset(); // it points into the page dictionary's entries
    // A loaded file's objects stay as the reader made them.
    if (!parkObjects || DocumentLoaded)
        return;
    if (pageDictionary)
        pageDictionary->SpoolItems(*this);
    // ObjectCount() is re-read on each pass. Only entries that are dictionaries are parked.
    for (int i = firstStored; i < ObjectCount(); ++i)
        if (TPdfDictionaryObject *stored = DictionaryAt(i))
            stored->SpoolItems(*this);
}

void TPdfDocument::SetCurrentPageNumber(int index) {
    requireStarted();
    // With an encrypted source, switching pages does nothing. Asking again for the current index
    // also returns without releasing the page.
    if (SourceEncrypted || (m_currentPage && index == m_currentPageIndex))
        return;
    // Both m_pagesCount and PageList.size() are checked, because the reader and page deletion set
    // them separately.
    if (index < 0 || index >= m_pagesCount || index >= static_cast<int>(PageList.size()))
        throw error("Invalid page number.");
    // The old page is released before the new TPdfPage is made, so only one page object is alive
    // at a time.
    releaseCurrentPage(true);

    auto page = std::make_unique<TPdfPage>(this);
    page->ConvertPageObject(PageList[static_cast<std::size_t>(index)].Page);
    // Per-page fonts are created only when the hook is set.
    if (Hooks.CreatePageFonts)
        page->SetPageFonts(Hooks.CreatePageFonts(*page));
    m_currentPage = std::move(page);
    m_currentPageIndex = index;
    // These state settings are made before MarkNothingDrawn is called below.
    m_currentPage->SetRGBColor(0);
    m_currentPage->SetFont(QStringLiteral("Arial"), {}, 16, 0, false);
    m_currentPage->SetTextRenderingMode(trFill);
    // What the page holds so far draws nothing; stored content is decoded only for more.
    m_currentPage->MarkNothingDrawn();
}

void TPdfDocument::EndDoc() {
    requireStarted();
    // Checked before anything changes, so that the caller can name a file and end again.
    if (!m_outputStream && FileName.isEmpty())
        throw error("Invalid filename.");
    TPdfDictionaryObject *catalog = Catalog();
    if (!catalog)
        throw error("Invalid catalog object.");

    // 1-2: layout, mode, viewer preferences.
    catalog->DeleteValue("PageLayout");
    // Each key is deleted before it is added, so a value from a loaded file is replaced rather
    // than kept beside the new one.
    catalog->AddNameValue("PageLayout", layoutName(m_pageLayout));
    catalog->DeleteValue("PageMode");
    catalog->AddNameValue("PageMode", modeName(PageMode));
    if (m_viewerPreferencesSet) {
        catalog->DeleteValue("ViewerPreferences");
        auto *prefs = catalog->AddValue("ViewerPreferences", std::make_unique<TPdfDictionaryObject>(catalog));
        // Only the preferences that are set get an entry, each with the value true.
        const std::pair<TPdfViewerPreference, const char *> names[] = {{vpHideToolbar, "HideToolbar"},
                                                                       {vpHideMenubar, "HideMenubar"},
                                                                       {vpHideWindowUI, "HideWindowUI"},
                                                                       {vpFitWindow, "FitWindow"},
                                                                       {vpCenterWindow, "CenterWindow"}};
        for (const auto &[pref, name] : names)
            if (m_viewerPreferences.Has(pref))
                prefs->AddBooleanValue(name, true);
    }

    // 3-5: actions.
    TPdfDictionaryObject *aa = ResolveDictionary(catalog->ValueByKey("AA"));
    // A loaded catalog's existing /AA dictionary is reused; otherwise an empty one is added.
    if (!aa)
        aa = catalog->AddValue("AA", std::make_unique<TPdfDictionaryObject>(catalog));
    auto scriptAction = [&](const QString &script) {
        TPdfDictionaryObject *action = CreateIndirectDictionary();
        action->AddNameValue("S", "JavaScript");
        action->AddStringValue("JS", PdfTextString(script));
        return action;
    };
    if (!m_actionScripts[astOpen].isEmpty()) {
        TPdfDictionaryObject *action = scriptAction(m_actionScripts[astOpen]);
        // An existing OpenAction is replaced rather than duplicated.
        if (catalog->FindValue("OpenAction") >= 0)
            catalog->ReplaceValue("OpenAction", action);
        else
            catalog->AddValue("OpenAction", action);
    }
    const std::pair<TPdfActionScriptType, const char *> actionKeys[] = {
        {astClose, "WC"}, {astWillSave, "WS"}, {astDidSave, "DS"}, {astWillPrint, "WP"}, {astDidPrint, "DP"}};
    // Each non-empty script becomes a new indirect JavaScript action under its two-letter key in
    // /AA; empty scripts are skipped.
    for (const auto &[type, key] : actionKeys)
        if (!m_actionScripts[type].isEmpty())
            aa->AddValue(key, scriptAction(m_actionScripts[type]));

    // 6: outline.
    if (m_outlineRoot && m_outlineRoot->FirstChild) {
        TPdfDictionaryObject *outlines = CreateIndirectDictionary();
        outlines->AddNameValue("Type", "Outlines");
        outlines->AddIntegerValue("Count", m_outlineRoot->Count);
        outlines->AddValue("First", m_outlineRoot->FirstChild->Dictionary);
        outlines->AddValue("Last", m_outlineRoot->LastChild->Dictionary);
        // Only the top-level items reached through Next get this Parent.
        for (TPdfDocOutlineObject *item = m_outlineRoot->FirstChild; item; item = item->Next)
            item->Dictionary->AddValue("Parent", outlines);
        catalog->AddValue("Outlines", outlines);
        catalog->AddNameValue("PageMode", "UseOutlines");
        OutlineItems.clear();
    }
    // The root is freed whether or not it was written.
    m_outlineRoot.reset();

    // 7: the last page is closed; its fonts become objects now (and are written at once).
    releaseCurrentPage(false);

    // 8: the page tree from PageList; /Count counts the kids actually written.
    TPdfDictionaryObject *pages = requirePages();
    TPdfObject *kidsValue = Resolve(pages->ValueByKey("Kids"));
    TPdfObject *countValue = pages->ValueByKey("Count");
    if (!kidsValue || kidsValue->ObjectType() != otArray || !countValue)
        throw error("Invalid pages object.");
    auto *kids = static_cast<TPdfArrayObject *>(kidsValue);
    // Kids is rebuilt from PageList, skipping null and deleted entries. For example, three entries
    // with one deleted give two kids and /Count 2.
    kids->Clear();
    int written = 0;
    for (const TPdfPageEntry &entry : PageList) {
        if (!entry.Page || entry.Page->IsDeleted)
            continue;
        kids->AddObject(entry.Page);
        ++written;
    }
    pages->AddIntegerValue("Count", written);

    // 9: document information, written last so that late changes of Title and the like count.
    writeInfo("Vellumo PDF");

    // 10: output. The objects are renumbered now: the document cannot be written twice.
    m_documentWritten = true;
    if (m_outputStream) {
        SaveToStream(*m_outputStream);
        // The stream is rewound to 0 so the caller can read the PDF from its start.
        m_outputStream->seek(0);
    } else {
        SaveToFile(FileName);
    }
}

void TPdfDocument::SaveToFile(const QString &fileName) {
    // The verified replacement: a failed write throws FileWriteError and keeps the old file.
    platform::FileReplacement file(fileName);
    // Only FileWriteError is caught here. An error that already carries a path is rethrown
    // unchanged; other exceptions pass through.
    try {
        SaveToStream(file.Device());
    } catch (const platform::FileWriteError &e) {
        // The serializer sees a device, not a file: the error gets the file's name here.
        if (!e.Path().isEmpty())
            throw;
        platform::ThrowFileWriteError("Cannot write the PDF file", fileName, e.ErrorNumber());
    }
    // Commit is reached only after SaveToStream succeeds, because a throw skips it.
    file.Commit();
    // AutoLaunch defaults to true, so the saved file is opened unless the caller turns it off.
    if (m_autoLaunch)
        platform::Ui::Get().ShellOpen(fileName);
}

} // namespace pdf
