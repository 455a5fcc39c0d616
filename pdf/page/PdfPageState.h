#pragma once
// What a page has written to its content stream and a "Q" takes back to its "q": the page saves it
// with every "q" and gives it back with the matching "Q", so that a value is skipped only while the
// content really has it.
#include "pdf/objects/PdfTypes.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace pdf {

struct TPdfPageState {
    // Graphics state.
    TColor FillColor = 0;
    TColor StrokeColor = 0;
    float LineWidth = 1;            // as given to SetLineWidth
    std::vector<std::uint8_t> Dash; // empty: solid
    std::uint8_t DashPhase = 0;
    // Text state.
    float CharacterSpacing = 0;
    float WordSpacing = 0;
    float Leading = 0;
    float HorizontalScaling = 100;
    QByteArray FontName; // resource name of the last "Tf"; empty before the first
    float FontSize = 0;
};

} // namespace pdf
