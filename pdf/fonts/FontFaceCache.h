#pragma once
// The faces a document uses, each font file resolved, opened and parsed once and then shared by every
// page and font object of the document. Measuring and embedding take the same face from here.
#include "pdf/fonts/TrueTypeFace.h"
#include "pdf/page/PdfPageTypes.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace platform {
class FontFace;
}

namespace pdf {

class TFontFaceCache {
public:
    // The installed face for a face name and the bold and italic styles.
    std::shared_ptr<platform::FontFace> PlatformFace(const QString &faceName, TFontStyles styles);
    // The same face's tables, parsed on first use; throws the TrueType reader's exceptions.
    std::shared_ptr<const TTrueTypeFace> Face(const QString &faceName, TFontStyles styles);
    // Makes a face name and style use the given face instead of the font service's (embedding a font
    // file the caller supplies).
    void SetPlatformFace(const QString &faceName, TFontStyles styles,
                         std::shared_ptr<platform::FontFace> face);
    // Number of faces parsed so far (one per font file and face index).
    int ParsedCount() const;

private:
    using Key = std::tuple<QString, bool, bool>;
    std::map<Key, std::shared_ptr<platform::FontFace>> m_platformFaces;
    std::map<std::pair<QString, int>, std::shared_ptr<const TTrueTypeFace>> m_parsed;
    mutable std::mutex m_mutex;
};

} // namespace pdf
