#pragma once
// Enumerations and records of page annotations.
#include <cstdint>

namespace pdf {

// A rectangle in page coordinates (origin top left, y down), as the annotation calls take it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A point in page coordinates.
struct TPdfCurrPoint {
    long double X = 0;
    long double Y = 0;
};

enum TPdfAnnotationSubType : std::uint8_t {
    asTextNotes,
    asFreeText,
    asLine,
    asSquare,
    asCircle,
    asStamp,
    asFileAttachment,
    asSound,
    asMovie
};

enum TPdfTextAnnotationType : std::uint8_t {
    taComment,
    taKey,
    taNote,
    taHelp,
    taNewParagraph,
    taParagraph,
    taInsert
};

enum TPdfStampAnnotationType : std::uint8_t {
    satApproved,
    satExperimental,
    satNotApproved,
    satAsIs,
    satExpired,
    satNotForPublicRelease,
    satConfidential,
    satFinal,
    satSold,
    satDepartmental,
    satForComment,
    satTopSecret,
    satDraft,
    satForPublicRelease
};

enum TPdfFreeTextAnnotationJust : std::uint8_t { ftLeftJust, ftCenter, ftRightJust };

enum TPdfCSAnnotationType : std::uint8_t { csCircle, csSquare };

} // namespace pdf
