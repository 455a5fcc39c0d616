#pragma once
// GDI-style metrics of a font created at a given em height (GDI's negative lfHeight), in pixels of that em.
#include <cstdint>

namespace platform {

// GDI sets this pitch bit for variable-pitch fonts (the name says the opposite).
constexpr uint8_t kTmpfFixedPitch = 0x01;
constexpr uint8_t kTmpfVector = 0x02;
constexpr uint8_t kTmpfTrueType = 0x04;

struct TextMetrics {
    int Height = 0; // Ascent + Descent
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0; // Height - em height
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    int Weight = 400;
    bool Italic = false;
    uint8_t PitchAndFamily = 0;
    uint16_t FirstChar = 0;
    uint16_t LastChar = 0;
};

struct AbcWidth {
    int A = 0; // left side bearing
    int B = 0; // black box width
    int C = 0; // right side bearing
    int Total() const { return A + B + C; }
};

struct FontBoxRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The parts of OUTLINETEXTMETRICW a PDF font descriptor needs, scaled like GDI does.
struct OutlineTextMetrics {
    TextMetrics Text;
    uint16_t FsSelection = 0;
    uint16_t FsType = 0;
    int CharSlopeRise = 1;
    int CharSlopeRun = 0;
    int ItalicAngle = 0; // tenths of a degree, negative for fonts that lean right
    int EmSquare = 0;    // design units per em
    int Ascent = 0;      // typographic ascender
    int Descent = 0;     // typographic descender (negative)
    int LineGap = 0;
    int CapEmHeight = 0;
    int XHeight = 0;
    FontBoxRect FontBox;
    int MacAscent = 0;
    int MacDescent = 0;
    int MacLineGap = 0;
    int MinimumPpem = 0;
    int StrikeoutSize = 0;
    int StrikeoutPosition = 0;
    int UnderscoreSize = 0;
    int UnderscorePosition = 0;
};

} // namespace platform
