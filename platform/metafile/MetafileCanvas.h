#pragma once
// A canvas that records into a Metafile. Today it keeps the font state that text measurement on a
// page canvas reads; drawing calls arrive with the full recorder.
#include "platform/metafile/Metafile.h"

#include <QString>

namespace platform {

struct CanvasFont {
    QString Name = QStringLiteral("Tahoma");
    double Size = 8; // points
    int PixelsPerInch = Metafile::ScreenLogPixels;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = 1; // DEFAULT_CHARSET
    friend bool operator==(const CanvasFont &, const CanvasFont &) = default;
};

class MetafileCanvas {
public:
    explicit MetafileCanvas(Metafile &target) : m_target(&target) {}
    MetafileCanvas(const MetafileCanvas &) = delete;
    MetafileCanvas &operator=(const MetafileCanvas &) = delete;

    Metafile &Target() const { return *m_target; }
    CanvasFont Font;

private:
    Metafile *m_target;
};

} // namespace platform
