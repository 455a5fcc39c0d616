/*
 * Builds the process-wide hook defaults once: encryption and canvas conversion are filled in, and
 * page font creation is left empty.
 */
#include "pdf/document/PdfWriterHooks.h"

#include "pdf/metafile/PdfWmf.h"
#include "pdf/security/PdfEncrypt.h"

namespace pdf {

TPdfWriterHooks &DefaultWriterHooks() {
    static TPdfWriterHooks hooks = [] {
        TPdfWriterHooks defaults;
        defaults.EnableEncrypt = [](TPdfDocument &document) { EnableEncrypt(document); };
        defaults.ConvertCanvas = ConvertPageCanvas;
        return defaults;
    }();
    return hooks;
}

} // namespace pdf
