#include "pdf/document/PdfWriterHooks.h"

namespace pdf {

TPdfWriterHooks &DefaultWriterHooks() {
    static TPdfWriterHooks hooks;
    return hooks;
}

} // namespace pdf
