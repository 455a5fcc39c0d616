/*
 * Writes one page annotation into the document's object table. The two name lookups turn icon and
 * stamp enumerations into /Name bytes. AddAnnotationObject reads any file first, then creates the
 * annotation as an indirect dictionary and fills the keys of its subtype. It then adds the colour
 * and appends the annotation to the page's /Annots array. fileSpecification puts file bytes into a
 * new stream and wraps it in a /Filespec whose /EF entry points at that stream.
 */
#include "pdf/annotations/PdfAnnotation.h"

#include "pdf/annotations/AttachmentFile.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/objects/PdfStreamStore.h"
#include "pdf/page/PdfPage.h"

namespace pdf {

QByteArray TextAnnotationName(TPdfTextAnnotationType type) {
    static const char *const names[] = {"Comment",      "Key",       "Note",  "Help",
                                        "NewParagraph", "Paragraph", "Insert"};
    // An out-of-range value (the underlying type allows up to 255) falls back to taNote. For
    // example, 9 gives "Note".
    return names[static_cast<unsigned>(type) < std::size(names) ? type : taNote];
}

QByteArray StampAnnotationName(TPdfStampAnnotationType type) {
    static const char *const names[] = {"Approved", "Experimental",        "NotApproved",  "AsIs",
                                        "Expired",  "NotForPublicRelease", "Confidential", "Final",
                                        "Sold",     "Departmental",        "ForComment",   "TopSecret",
                                        "Draft",    "ForPublicRelease"};
    // Likewise, any value past the fourteen names gives "Draft".
    return names[static_cast<unsigned>(type) < std::size(names) ? type : satDraft];
}

namespace {

// Printable ASCII here is 0x20 to 0x7E. A tab, a newline or any character above that range counts
// as non-ASCII, and an empty text counts as ASCII.
bool isAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() > 0x7E || c.unicode() < 0x20)
            return false;
    return true;
}

// /F (and /UF for a name beyond ASCII) of a file specification.
void addFileName(TPdfDictionaryObject *spec, const QString &name) {
    spec->AddStringValue("F", PdfTextString(name));
    if (!isAscii(name))
        spec->AddStringValue("UF", PdfTextString(name));
}

} // namespace

TPdfDictionaryObject *TPdfAnnotation::fileSpecification(TPdfDocument &doc, const QByteArray &data) {
    // The stream holds the file's bytes and is referenced from /EF /F, so it must be an indirect
    // object of its own.
    TPdfStreamObject *stream = doc.CreateIndirectStream();
    StoreStreamData(doc, *stream, data);
    TPdfDictionaryObject *spec = doc.CreateIndirectDictionary();
    spec->AddNameValue("Type", "Filespec");
    // The embedded name is only the path's last component, not the folder.
    addFileName(spec, AttachmentFileName(FilePath));
    auto ef = std::make_unique<TPdfDictionaryObject>(spec);
    ef->AddValue("F", stream);
    spec->AddValue("EF", std::move(ef));
    return spec;
}

void TPdfAnnotation::AddAnnotationObject() {
    TPdfDocument &doc = *m_page.Document();
    QByteArray fileData;
    // Only these two subtypes embed bytes; the movie keeps just its path.
    if (SubType == asFileAttachment || SubType == asSound)
        fileData = ReadAttachmentFile(FilePath);

    // Fetching the array first may already replace a missing or damaged /Annots, before the new
    // annotation is created.
    TPdfArrayObject *annots = m_page.AnnotationArray();
    TPdfDictionaryObject *annot = doc.CreateIndirectDictionary();
    annot->AddNameValue("Type", "Annot");

    // X and Y pass Rect entry i through the page's projection. X is used with even indices and Y
    // with odd ones.
    const auto X = [&](int i) {
        return m_page.XProjection(static_cast<float>(Rect[static_cast<std::size_t>(i)]));
    };
    const auto Y = [&](int i) {
        return m_page.YProjection(static_cast<float>(Rect[static_cast<std::size_t>(i)]));
    };
    const auto rectArray = [&](float a, float b, float c, float d) {
        auto r = std::make_unique<TPdfArrayObject>(annot);
        r->AddNumericValue(a);
        r->AddNumericValue(b);
        r->AddNumericValue(c);
        r->AddNumericValue(d);
        return r;
    };
    // Text notes and free text write the box bottom-up; the others keep the caller's top first.
    const auto bottomUp = [&] { annot->AddValue("Rect", rectArray(X(0), Y(3), X(2), Y(1))); };
    const auto topDown = [&] { annot->AddValue("Rect", rectArray(X(0), Y(1), X(2), Y(3))); };
    TPdfDictionaryObject *page = m_page.PageDictionary();

    switch (SubType) {
    case asTextNotes:
        annot->AddNameValue("Subtype", "Text");
        annot->AddNameValue("Name", IconName);
        bottomUp();
        annot->AddStringValue("Contents", Contents);
        annot->AddBooleanValue("Open", Open);
        annot->AddValue("P", page);
        break;
    case asFreeText:
        annot->AddNameValue("Subtype", "FreeText");
        bottomUp();
        annot->AddStringValue("Contents", Contents);
        annot->AddIntegerValue("Q", Justification);
        annot->AddValue("P", page);
        break;
    case asLine:
        annot->AddNameValue("Subtype", "Line");
        annot->AddStringValue("Contents", Contents);
        // For a line, Rect holds x1, y1, x2, y2, so /L and /Rect get the same four projected
        // numbers.
        annot->AddValue("L", rectArray(X(0), Y(1), X(2), Y(3)));
        annot->AddValue("Rect", rectArray(X(0), Y(1), X(2), Y(3)));
        annot->AddValue("P", page);
        break;
    case asSquare:
    case asCircle:
        annot->AddNameValue("Subtype", SubType == asSquare ? "Square" : "Circle");
        annot->AddStringValue("Contents", Contents);
        topDown();
        annot->AddValue("P", page);
        break;
    case asStamp:
        annot->AddNameValue("Subtype", "Stamp");
        annot->AddStringValue("Contents", Contents);
        annot->AddNameValue("Name", StampName);
        topDown();
        annot->AddValue("P", page);
        break;
    case asFileAttachment:
        annot->AddNameValue("Subtype", "FileAttachment");
        annot->AddStringValue("Contents", Contents);
        topDown();
        annot->AddValue("P", page);
        annot->AddValue("FS", fileSpecification(doc, fileData));
        break;
    case asSound: {
        annot->AddNameValue("Subtype", "Sound");
        annot->AddStringValue("Contents", Contents);
        topDown();
        annot->AddValue("P", page);
        // Raw samples at fixed parameters: the bytes go in unchanged.
        TPdfStreamObject *sound = doc.CreateIndirectStream();
        TPdfDictionaryObject *sd = sound->Dictionary();
        sd->AddNameValue("Type", "Sound");
        // The values are 22050 samples a second, 16 bits, two channels and signed encoding;
        // fileData is moved in as it is.
        sd->AddIntegerValue("R", 22050);
        sd->AddIntegerValue("B", 16);
        sd->AddIntegerValue("C", 2);
        sd->AddNameValue("E", "Signed");
        StoreStreamData(doc, *sound, std::move(fileData));
        annot->AddValue("Sound", sound);
        break;
    }
    case asMovie: {
        annot->AddNameValue("Subtype", "Movie");
        topDown();
        annot->AddBooleanValue("A", true);
        // Nothing is embedded: the movie stays a reference to its path.
        TPdfDictionaryObject *spec = doc.CreateIndirectDictionary();
        spec->AddNameValue("Type", "Filespec");
        // Backslashes become forward slashes, and the whole path is kept rather than only its last
        // component.
        addFileName(spec, QString(FilePath).replace(u'\\', u'/'));
        annot->AddValue("FS", spec);
        TPdfDictionaryObject *movie = doc.CreateIndirectDictionary();
        // The same spec object is referenced from both the annotation's /FS and the movie's /F.
        movie->AddValue("F", spec);
        movie->AddBooleanValue("Poster", true);
        auto aspect = std::make_unique<TPdfArrayObject>(movie);
        aspect->AddIntegerValue(352);
        aspect->AddIntegerValue(18);
        movie->AddValue("Aspect", std::move(aspect));
        annot->AddValue("Movie", movie);
        break;
    }
    }

    auto colour = std::make_unique<TPdfArrayObject>(annot);
    // The low byte is red, the next green and the third blue. For example, 0x0000FF gives 1, 0, 0,
    // and 0x808080 gives about 0.502 for each.
    colour->AddNumericValue(static_cast<float>((m_color & 0xFF) / 255.0));
    colour->AddNumericValue(static_cast<float>(((m_color >> 8) & 0xFF) / 255.0));
    colour->AddNumericValue(static_cast<float>(((m_color >> 16) & 0xFF) / 255.0));
    annot->AddValue("C", std::move(colour));
    // The annotation is appended last, once every key is set.
    annots->AddObject(annot);
}

} // namespace pdf
