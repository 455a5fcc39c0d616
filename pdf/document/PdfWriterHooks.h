#pragma once
// Doors through which the other areas of the writer join the document at fixed points. Every new
// TPdfDocument copies the process-wide defaults (DefaultWriterHooks) into its own Hooks; an area
// installs its default once, or a caller sets a document's hook directly.
#include "pdf/page/PdfPageFonts.h"

#include <functional>
#include <memory>

namespace platform {
class Metafile;
}

namespace pdf {

class TPdfDocument;
class TPdfPage;

struct TPdfWriterHooks {
    // BeginDoc of a protected document, right after the Catalog (new document) or on the loaded
    // objects: builds the Encrypt dictionary (setting EncryptIndex), derives the keys from the
    // passwords and FileID, and installs the table's crypt handler. Without it BeginDoc refuses a
    // protected document instead of writing it in the clear.
    std::function<void(TPdfDocument &)> EnableEncrypt;
    // CloseCanvas, between "q" and "Q": turns the page's recorded drawing into page operators.
    std::function<void(TPdfPage &, const platform::Metafile &)> ConvertCanvas;
    // Makes the font state of a page that becomes current (before the document's first SetFont).
    std::function<std::unique_ptr<TPdfPageFonts>(TPdfPage &)> CreatePageFonts;
};

TPdfWriterHooks &DefaultWriterHooks();

} // namespace pdf
