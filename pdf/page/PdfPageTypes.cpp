/*
 * Maps each standard page size to its portrait width and height in points. psUserDefined gives 0 x
 * 0, and a value the switch does not name falls through to 595 x 842, the same as psA4.
 */
#include "pdf/page/PdfPageTypes.h"

namespace pdf {

TPdfSizeInPoints StandardPageSize(TPdfPageSize size) {
    switch (size) {
    case psUserDefined:
        return {0, 0};
    case psLetter:
        return {612, 792};
    case psA4:
        return {595, 842};
    case psA3:
        return {842, 1190};
    case psLegal:
        return {612, 1008};
    case psB5:
        return {516, 728};
    case psC5:
        return {459, 649};
    case ps8x11:
        return {576, 792};
    case psB4:
        return {728, 1031};
    case psA5:
        return {419, 595};
    case psFolio:
        return {612, 936};
    case psExecutive:
        return {522, 756};
    case psEnvB4:
        return {728, 1031};
    case psEnvB5:
        return {499, 708};
    case psEnvC6:
        return {323, 459};
    case psEnvDL:
        return {312, 623};
    case psEnvMonarch:
        return {279, 540};
    case psEnv9:
        return {279, 639};
    case psEnv10:
        return {297, 684};
    case psEnv11:
        return {324, 747};
    }
    // Reached only by a TPdfPageSize outside the listed values, for instance a number above
    // psEnv11 cast to the enumeration.
    return {595, 842};
}

} // namespace pdf
