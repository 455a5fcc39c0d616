// TPdfDocument::prepareContentsForDrawing: the content stream a page is about to draw into, decoded.
#include "pdf/document/PdfDoc.h"

#include "pdf/filters/PdfStreamDecode.h"

namespace pdf {

TPdfStreamObject *TPdfDocument::prepareContentsForDrawing(TPdfDictionaryObject *page) {
    // The page draws into its last content stream (TPdfPage::ConvertPageObject), which closing the
    // page decodes by its filter names alone and encodes again. Decoded here with every filter's
    // parameters, it reaches the page plain.
    TPdfObject *contents = page->ValueByKey("Contents");
    TPdfObject *last = Resolve(contents);
    TPdfArrayObject *array = nullptr;
    if (last && last->ObjectType() == otArray) {
        array = static_cast<TPdfArrayObject *>(last);
        last = array->ItemCount() ? Resolve(array->GetIndexedItem(array->ItemCount() - 1)) : nullptr;
    }
    if (!last || last->ObjectType() != otStream)
        return nullptr;
    auto *stream = static_cast<TPdfStreamObject *>(last);
    if (stream->Dictionary()->FindValue("Filter") < 0 && stream->Dictionary()->FindValue("DecodeParms") < 0)
        return stream;
    const auto resolve = [this](TPdfObject *o) { return Resolve(o); };
    if (DecodeStreamInPlace(*stream, resolve, DecodedSizeLimit))
        return stream;
    // Content that cannot be decoded here (a picture filter, damaged data, data past the size
    // limit) stays byte for byte; the page draws into a stream of its own after it. A page's own
    // array takes it; a list that other pages may share (an indirect array) is left alone and the
    // page gets a list of its own.
    if (!contents || (contents->ObjectType() != otLink && contents != array))
        return stream;
    TPdfStreamObject *own = CreateIndirectStream();
    own->Dictionary()->AddIntegerValue("Length", 0);
    if (contents == array) {
        array->AddObject(own);
        return own;
    }
    auto list = std::make_unique<TPdfArrayObject>(page);
    const auto addLink = [&](TPdfObject *item) {
        if (item->ObjectType() != otLink)
            return;
        auto link = std::make_unique<TPdfLink>(static_cast<TPdfLink *>(item)->Target);
        link->Parent = list.get();
        list->AddObject(std::move(link));
    };
    if (array)
        for (int i = 0; i < array->ItemCount(); ++i)
            addLink(array->GetIndexedItem(i));
    else
        addLink(contents);
    list->AddObject(own);
    page->AddValue("Contents", std::move(list));
    return own;
}

} // namespace pdf
