// Files attached to the document itself, in the catalog's /EmbeddedFiles name tree.
#include "pdf/document/PdfDoc.h"
#include "pdf/objects/PdfStreamStore.h"

#include "pdf/annotations/AttachmentFile.h"
#include "platform/Clock.h"

#include <QFileInfo>

namespace pdf {

namespace {

// The dictionary under key, resolved; a missing entry (or one that is no dictionary) becomes a
// new indirect dictionary.
TPdfDictionaryObject *indirectDictionaryEntry(TPdfDocument &doc, TPdfDictionaryObject *owner,
                                              const QByteArray &key) {
    // ResolveDictionary follows a reference, so a /Names or /EmbeddedFiles the catalog already has
    // is reused and added to.
    if (TPdfDictionaryObject *existing = doc.ResolveDictionary(owner->ValueByKey(key)))
        return existing;
    TPdfDictionaryObject *made = doc.CreateIndirectDictionary();
    // ReplaceValue both fills a missing key and overwrites a value that is not a dictionary.
    owner->ReplaceValue(key, made);
    return made;
}

} // namespace

void TPdfDocument::AddDocumentAttachment(const QString &path, const QByteArray &description) {
    requireStarted();
    // Read first: a file that cannot be read leaves no half-made name tree entry behind.
    const QByteArray data = ReadAttachmentFile(path);
    const QString fileName = AttachmentFileName(path);
    const QByteArray nameBytes = PdfTextString(fileName);

    TPdfDictionaryObject *names = indirectDictionaryEntry(*this, Catalog(), "Names");
    TPdfDictionaryObject *spec = CreateIndirectDictionary();
    TPdfDictionaryObject *embedded = indirectDictionaryEntry(*this, names, "EmbeddedFiles");
    TPdfArrayObject *pairs = nullptr;
    // Each call appends a name string followed by its spec to the root's own /Names array, so a
    // file name given twice yields two pairs.
    TPdfObject *list = Resolve(embedded->ValueByKey("Names"));
    if (list && list->ObjectType() == otArray) {
        pairs = static_cast<TPdfArrayObject *>(list);
    } else {
        auto made = std::make_unique<TPdfArrayObject>(embedded);
        pairs = made.get();
        embedded->ReplaceValue("Names", made.release());
    }
    pairs->AddStringValue(nameBytes);
    pairs->AddObject(spec);

    TPdfStreamObject *stream = CreateIndirectStream();
    TPdfDictionaryObject *sd = stream->Dictionary();
    // /DL and /Params /Size both take the length of the bytes as read, before StoreStreamData
    // handles them.
    sd->AddIntegerValue("DL", data.size());
    // One timestamp serves both dates, so creation and modification are always equal.
    const QByteArray now = _DateTimeToPdfDate(platform::Clock::Now());
    auto params = std::make_unique<TPdfDictionaryObject>(sd);
    params->AddStringValue("CreationDate", now);
    params->AddStringValue("ModDate", now);
    params->AddIntegerValue("Size", data.size());
    sd->AddValue("Params", std::move(params));
    StoreStreamData(*this, *stream, data);

    spec->AddStringValue("F", nameBytes);
    // Any character outside 0x20 to 0x7E adds /UF, as addFileName does for annotations. /UF gets
    // the same bytes as /F.
    for (QChar c : fileName)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            spec->AddStringValue("UF", nameBytes);
            break;
        }
    spec->AddStringValue("Desc", description);
    spec->AddNameValue("Type", "Filespec");
    auto ef = std::make_unique<TPdfDictionaryObject>(spec);
    ef->AddValue("F", stream);
    spec->AddValue("EF", std::move(ef));
}

} // namespace pdf
