#pragma once
// The page's text operations that the composer uses, in one place.
#include <QByteArray>
#include <QString>

namespace pdf {
class TPdfPage;
}

namespace composer {

// Width of an 8-bit text in the page's current font, in points on a user-defined page.
long double PageTextWidth(pdf::TPdfPage &page, const QByteArray &text);
// One line of Unicode text whose top is at y.
void PageTextOut(pdf::TPdfPage &page, float x, float y, const QString &text);
// The face the page's current font measures and embeds (after the writer's substitutions), or
// `requested` when the page has no font state.
QString PageFontFace(pdf::TPdfPage &page, const QString &requested);

} // namespace composer
