#include "platform/fonts/FontService.h"

#include "platform/Exception.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

struct Candidate {
    QString path;
    int index = 0;
    QString family;
    int score = 0;
    int version = 0; // the face's head.fontRevision as 16.16, 0 when unknown
};

QString fcString(FcPattern *p, const char *object, int n = 0) {
    FcChar8 *s = nullptr;
    if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(s));
}

int fcInt(FcPattern *p, const char *object, int fallback) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

// Lower scores fit better: the right slant first, then the normal width, then the family's own
// faces, then the weight closest to regular or bold.
int styleScore(FcPattern *p, const QString &family, bool bold, bool italic) {
    const int slant = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);
    const bool isItalic = slant == FC_SLANT_ITALIC || slant == FC_SLANT_OBLIQUE;
    const int width = fcInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
    const int weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    const int target = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    int score = std::abs(weight - target);
    if (isItalic != italic)
        score += 10000;
    if (width != FC_WIDTH_NORMAL)
        score += 5000;
    if (fcString(p, FC_FAMILY).compare(family, Qt::CaseInsensitive) != 0)
        score += 2500;
    return score;
}

} // namespace

FontService &FontService::Get() {
    static FontService service;
    return service;
}

QString FontService::AliasOf(const QString &family) {
    static const std::pair<const char *, const char *> table[] = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
    };
    const QString key = family.trimmed().toLower();
    for (const auto &[name, alias] : table)
        if (key == QLatin1String(name))
            return QString::fromLatin1(alias);
    return {};
}

bool FontService::findInstalled(const QString &family, bool bold, bool italic, FontLocation &out) {
    const auto key = std::make_tuple(family.trimmed().toLower(), bold, italic);
    auto it = m_installed.find(key);
    if (it == m_installed.end()) {
        FontLocation loc;
        const bool found = searchInstalled(family, bold, italic, loc);
        it = m_installed.emplace(key, std::make_pair(found, loc)).first;
    }
    if (it->second.first)
        out = it->second.second;
    return it->second.first;
}

bool FontService::searchInstalled(const QString &family, bool bold, bool italic, FontLocation &out) {
    if (family.trimmed().isEmpty())
        return false;
    QByteArray name = family.toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcObjectSet *objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT, FC_FONTVERSION, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    std::vector<Candidate> candidates;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern *p = set->fonts[i];
            // CFF-flavoured OpenType faces report "CFF"; only glyf faces can be embedded.
            if (fcString(p, FC_FONTFORMAT) != QLatin1String("TrueType"))
                continue;
            Candidate c;
            c.path = fcString(p, FC_FILE);
            c.index = fcInt(p, FC_INDEX, 0);
            c.family = fcString(p, FC_FAMILY);
            c.score = styleScore(p, family, bold, italic);
            c.version = fcInt(p, FC_FONTVERSION, 0);
            if (!c.path.isEmpty())
                candidates.push_back(c);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Two installed releases of one family (fonts-liberation beside fonts-liberation2): the newer wins.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.version != b.version)
            return a.version > b.version;
        return a.path != b.path ? a.path < b.path : a.index < b.index;
    });
    for (const Candidate &c : candidates) {
        try {
            if (!FontFace::OpenFile(c.path, c.index)->HasGlyfOutlines())
                continue;
        } catch (const Exception &) {
            continue;
        }
        out.FilePath = c.path;
        out.FaceIndex = c.index;
        out.Family = c.family;
        out.Aliased = false;
        return true;
    }
    return false;
}

bool FontService::HasTrueTypeFamily(const QString &family) {
    std::lock_guard lock(m_mutex);
    FontLocation loc;
    if (findInstalled(family, false, false, loc))
        return true;
    const QString alias = AliasOf(family);
    return !alias.isEmpty() && findInstalled(alias, false, false, loc);
}

FontLocation FontService::Locate(const QString &family, bool bold, bool italic) {
    std::lock_guard lock(m_mutex);
    const auto key = std::make_tuple(family.trimmed().toLower(), bold, italic);
    auto it = m_locations.find(key);
    if (it != m_locations.end())
        return it->second;
    FontLocation loc;
    bool found = findInstalled(family, bold, italic, loc);
    if (!found) {
        const QString alias = AliasOf(family);
        found = !alias.isEmpty() && findInstalled(alias, bold, italic, loc);
        if (!found)
            found = findInstalled(DefaultFamily(), bold, italic, loc);
        loc.Aliased = found;
    }
    if (!found)
        throw Exception(QString("No TrueType font is installed for %1").arg(family));
    m_locations.emplace(key, loc);
    return loc;
}

void FontService::AddFontFolder(const QString &folder) {
    std::lock_guard lock(m_mutex);
    const QByteArray path = QFile::encodeName(folder);
    if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8 *>(path.constData())))
        throw Exception(QString("Cannot read the fonts of %1").arg(folder));
    m_locations.clear();
    m_installed.clear();
}

std::shared_ptr<FontFace> FontService::Resolve(const QString &family, bool bold, bool italic) {
    FontLocation loc = Locate(family, bold, italic);
    std::lock_guard lock(m_mutex);
    auto &slot = m_faces[{loc.FilePath, loc.FaceIndex}];
    if (auto face = slot.lock())
        return face;
    auto face = FontFace::OpenFile(loc.FilePath, loc.FaceIndex);
    slot = face;
    return face;
}

TextMetrics FontService::CanvasTextMetrics(const QString &family, bool bold, bool italic, int points,
                                           int pixelsPerInch) {
    const long long product = static_cast<long long>(points) * pixelsPerInch;
    // MulDiv rounds half away from zero.
    const long long em = (product >= 0 ? product + 36 : product - 36) / 72;
    return Resolve(family, bold, italic)->GetTextMetrics(static_cast<int>(em < 0 ? -em : em));
}

} // namespace platform
