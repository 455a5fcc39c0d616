/*
 * Caches font faces at two levels under one mutex: the face the font service resolves for a name
 * and bold/italic pair, and that face's parsed TrueType tables, keyed by file path and face index.
 * Face goes through PlatformFace first, so different names that resolve to the same file share one
 * parsed face. SetPlatformFace lets a caller replace the resolved face that later lookups of that
 * name and style return.
 */
#include "pdf/fonts/FontFaceCache.h"

#include "platform/fonts/FontService.h"

namespace pdf {

std::shared_ptr<platform::FontFace> TFontFaceCache::PlatformFace(const QString &faceName,
                                                                 TFontStyles styles) {
    // Resolution happens while the lock is held, so concurrent callers asking for one key get the
    // same face.
    std::lock_guard lock(m_mutex);
    const Key key{faceName, styles.Has(fsBold), styles.Has(fsItalic)};
    auto it = m_platformFaces.find(key);
    if (it != m_platformFaces.end())
        return it->second;
    auto face =
        platform::FontService::Get().Resolve(faceName, std::get<1>(key), std::get<2>(key));
    m_platformFaces.emplace(key, face);
    return face;
}

std::shared_ptr<const TTrueTypeFace> TFontFaceCache::Face(const QString &faceName, TFontStyles styles) {
    // PlatformFace takes the lock itself, so it must run before this method locks, because the
    // mutex is not recursive.
    auto platformFace = PlatformFace(faceName, styles);
    std::lock_guard lock(m_mutex);
    // Faces opened from memory have no path; their FontFace object identifies them.
    const QString id = platformFace->FilePath().isEmpty()
                           ? QString::number(reinterpret_cast<quintptr>(platformFace.get()))
                           : platformFace->FilePath();
    const std::pair<QString, int> key{id, platformFace->FaceIndex()};
    auto it = m_parsed.find(key);
    if (it != m_parsed.end())
        return it->second;
    // Parsing also happens under the lock, so each file and face index is loaded only once.
    auto parsed = TTrueTypeFace::Load(*platformFace);
    m_parsed.emplace(key, parsed);
    return parsed;
}

void TFontFaceCache::SetPlatformFace(const QString &faceName, TFontStyles styles,
                                     std::shared_ptr<platform::FontFace> face) {
    std::lock_guard lock(m_mutex);
    m_platformFaces[{faceName, styles.Has(fsBold), styles.Has(fsItalic)}] = std::move(face);
}

int TFontFaceCache::ParsedCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_parsed.size());
}

} // namespace pdf
