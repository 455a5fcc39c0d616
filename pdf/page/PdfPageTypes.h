#pragma once
// Enumerations of the page: sizes, orientation, line styles, text rendering and font styles.
#include "pdf/objects/PdfTypes.h"

#include <cstdint>

namespace pdf {

enum TPdfPageSize : std::uint8_t {
    psUserDefined,
    psLetter,
    psA4,
    psA3,
    psLegal,
    psB5,
    psC5,
    ps8x11,
    psB4,
    psA5,
    psFolio,
    psExecutive,
    psEnvB4,
    psEnvB5,
    psEnvC6,
    psEnvDL,
    psEnvMonarch,
    psEnv9,
    psEnv10,
    psEnv11,
};

struct TPdfSizeInPoints {
    int Width;
    int Height;
};

// Portrait width and height in points of a standard size (psUserDefined gives 0 x 0).
TPdfSizeInPoints StandardPageSize(TPdfPageSize size);

enum TPdfPageOrientation : std::uint8_t { vpoPortrait, vpoLandscape };

enum TLineCapStyle : std::uint8_t { lcButtEnd, lcRoundEnd, lcProjectSquareEnd };
enum TLineJoinStyle : std::uint8_t { ljMiterJoin, ljRoundJoin, ljBevelJoin };

enum TPDFTextRenderingMode : std::uint8_t {
    trFill,
    trStroke,
    trFillThenStroke,
    trInvisible,
    trFillClipping,
    trStrokeClipping,
    trFillStrokeClipping,
    trClipping,
};

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;

} // namespace pdf
