#pragma once
// Text holding combining marks (U+0300..U+036F): composed into precomposed letters where the font
// has them; the marks left over are placed where the font's own shaping puts them.
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace pdf {

bool IsCombiningMark(char16_t ch);
bool HasCombiningMarks(const char16_t *chars, int length);

// A mark drawn on its own, over (or under) a character of the composed text.
struct TPlacedMark {
    char16_t Mark = 0;
    int Base = 0; // index in the composed text of the character it belongs to
    // From the base character's pen position, in thousandths of an em: x along the baseline, y down.
    float Dx = 0;
    float Dy = 0;
    // False when the face could not be shaped: the mark then stands where the pen is after its base.
    bool Placed = true;
};

struct TComposedText {
    std::u16string Text; // the text without the marks placed apart
    std::vector<TPlacedMark> Marks;
};

// `glyphOf` gives the font's glyph of a character (0: the font lacks it); `fontFile` is the face's
// font file, shaped to place the marks that no precomposed letter of the font takes up.
TComposedText ComposeCombiningMarks(const std::u16string &text, const std::function<int(char16_t)> &glyphOf,
                                    const QString &fontFile);

} // namespace pdf
