#pragma once
// The page's text operations that the composer uses, in one place.
#include <QByteArray>
#include <QString>

namespace pdf {
class TPdfPage;
}

namespace composer {

// Width of a line in the page's current font, in points on a user-defined page: measured without
// Polish diacritics in the 8-bit system code page, or as drawn when a character lies outside that code
// page or some of its letters come from a face that stands in for the chosen one.
long double PageLineWidth(pdf::TPdfPage &page, const QString &line);
// One line of Unicode text whose top is at y.
void PageTextOut(pdf::TPdfPage &page, float x, float y, const QString &text);
// The face the page's current font measures and embeds (after the writer's substitutions), or
// `requested` when the page has no font state.
QString PageFontFace(pdf::TPdfPage &page, const QString &requested);

} // namespace composer
