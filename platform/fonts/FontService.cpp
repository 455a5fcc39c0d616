#include "platform/fonts/FontService.h"

#include "platform/Exception.h"

#include <QFile>
#include <QRegularExpression>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace platform {
namespace {

// One fontconfig listing entry being ranked; a lower score wins.
struct Candidate {
    QString path;
    int index = 0;
    QString family;
    int score = 0;
    int version = 0; // the face's head.fontRevision as 16.16, 0 when unknown
};

// Entry n of a string property, or an empty string when the pattern lacks it.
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

// Adds a name to the pattern's families (the pattern keeps a copy), and the foundry a name such as
// "Nimbus Mono PS [urw]" gives.
void addFamily(FcPattern *pattern, const QString &family) {
    // "Nimbus Mono PS [urw]" adds the family "Nimbus Mono PS" and the foundry "urw"; a name
    // without brackets adds only itself.
    const FamilyName parts = SplitFoundry(family);
    const QByteArray name = parts.Family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    if (!parts.Foundry.isEmpty()) {
        const QByteArray foundry = parts.Foundry.toUtf8();
        FcPatternAddString(pattern, FC_FOUNDRY, reinterpret_cast<const FcChar8 *>(foundry.constData()));
    }
}

bool sameFamily(const QString &installed, const QString &requested) {
    // The requested name loses its foundry suffix before the case-insensitive comparison, so
    // "Arial [x]" matches an installed "arial".
    return installed.compare(SplitFoundry(requested).Family, Qt::CaseInsensitive) == 0;
}

// Whether fontconfig lists any face for the pattern's family (and foundry).
bool anyFaceListed(const QString &family) {
    FcPattern *pattern = FcPatternCreate();
    addFamily(pattern, family);
    // Only the file is asked for, since just the count of matches is used.
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    const bool listed = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return listed;
}

// A family named with a foundry that made none of its installed faces stands for the family alone.
QString withKnownFoundry(const QString &family) {
    const FamilyName parts = SplitFoundry(family);
    // Kept as given without a foundry, when the foundry has faces, or when the bare family has
    // none either; "Liberation Sans [acme]" with no acme faces but Liberation Sans installed
    // becomes "Liberation Sans".
    if (parts.Foundry.isEmpty() || anyFaceListed(family) || !anyFaceListed(parts.Family))
        return family;
    return parts.Family;
}

bool isItalicSlant(int slant) {
    return slant == FC_SLANT_ITALIC || slant == FC_SLANT_OBLIQUE;
}

// Lower scores fit better: the right slant first, then the normal width, then the family's own
// faces, then the weight closest to regular or bold.
int styleScore(FcPattern *p, const QString &family, bool bold, bool italic) {
    const bool isItalic = isItalicSlant(fcInt(p, FC_SLANT, FC_SLANT_ROMAN));
    const int width = fcInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
    const int weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    const int target = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    // fontconfig weights run 0 to 215, so the weight distance stays below the 2500 penalty, and
    // each penalty outweighs all smaller ones together (2500+5000+215 < 10000). A bold upright
    // face of the family, asked for as regular upright, scores 200-80 = 120.
    int score = std::abs(weight - target);
    if (isItalic != italic)
        score += 10000;
    if (width != FC_WIDTH_NORMAL)
        score += 5000;
    if (!sameFamily(fcString(p, FC_FAMILY), family))
        score += 2500;
    return score;
}

std::optional<FontKind> genericKind(const QString &family) {
    // Case and surrounding spaces are ignored.
    const QString key = family.trimmed().toLower();
    if (key == QLatin1String("serif"))
        return FontKind::Serif;
    if (key == QLatin1String("sans-serif") || key == QLatin1String("sans serif") || key == QLatin1String("sans"))
        return FontKind::Sans;
    if (key == QLatin1String("monospace") || key == QLatin1String("mono"))
        return FontKind::Mono;
    return std::nullopt;
}

const char *genericName(FontKind kind) {
    switch (kind) {
    case FontKind::Serif:
        return "serif";
    case FontKind::Mono:
        return "monospace";
    case FontKind::Sans:
        break;
    }
    // Sans and any value outside the switch give "sans-serif".
    return "sans-serif";
}

// What the face's tables say: fixed pitch, one advance for all Latin letters, the PANOSE class of
// Latin text faces, the OS/2 family class.
std::optional<FontKind> kindOfFace(const FontFace &face) {
    const auto panose = face.Panose();
    // PANOSE family kind 2 is Latin text; only then are the proportion and serif-style digits read
    // below.
    const bool latinText = panose[0] == 2;
    // Monospace is decided first, so a fixed-pitch face whose PANOSE names a serif style still
    // counts as mono.
    if (face.IsFixedPitch() || (latinText && panose[3] == 9) || face.LatinLettersShareOneAdvance())
        return FontKind::Mono;
    if (latinText && panose[1] >= 11 && panose[1] <= 15) // sans, obtuse, perpendicular, flared, rounded
        return FontKind::Sans;
    if (latinText && panose[1] >= 2 && panose[1] <= 10)
        return FontKind::Serif;
    // Reached only when PANOSE gives no answer.
    const int familyClass = face.FamilyClass();
    if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7)
        return FontKind::Serif;
    if (familyClass == 8)
        return FontKind::Sans;
    return std::nullopt;
}

// The generic families fontconfig's configuration puts a family in. Sans-serif is what the
// configuration gives every family it knows nothing of, so a serif or monospace entry anywhere in
// the list outweighs it; nullopt when the list names neither.
std::optional<FontKind> kindFromConfig(const QString &family) {
    FcPattern *pattern = FcPatternCreate();
    addFamily(pattern, family);
    // Substitution appends the configuration's families, generic ones among them, to the pattern,
    // and the loop reads every entry.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    bool serif = false, mono = false;
    FcChar8 *s = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &s) == FcResultMatch; ++n) {
        const auto kind = genericKind(QString::fromUtf8(reinterpret_cast<const char *>(s)));
        mono = mono || kind == FontKind::Mono;
        serif = serif || kind == FontKind::Serif;
    }
    FcPatternDestroy(pattern);
    if (mono)
        return FontKind::Mono;
    if (serif)
        return FontKind::Serif;
    return std::nullopt;
}

// The kind of an installed face of a family: fontconfig's spacing, what the face's tables say, the
// generic families of the configuration, and at last the serifs of its letters.
FontKind kindOfInstalled(const FontFace *face, const QString &family, int spacing) {
    // fontconfig's dual and charcell spacing also count as monospace.
    if (spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL)
        return FontKind::Mono;
    if (face)
        if (auto kind = kindOfFace(*face))
            return *kind;
    if (auto kind = kindFromConfig(family))
        return *kind;
    // Without a face, or with letters that cannot be tested, the answer is sans-serif.
    return face && face->HasSerifs().value_or(false) ? FontKind::Serif : FontKind::Sans;
}

} // namespace

FamilyName SplitFoundry(const QString &name) {
    // Matches "Name [foundry]": group 1 is the name without trailing spaces, group 2 the foundry,
    // trimmed below.
    static const QRegularExpression suffix(QStringLiteral(R"(^\s*(.*\S)\s*\[([^\[\]]+)\]\s*$)"));
    const QRegularExpressionMatch m = suffix.match(name);
    if (!m.hasMatch())
        return {name, {}};
    return {m.captured(1), m.captured(2).trimmed()};
}

FontService &FontService::Get() {
    // A function-local static, created on first use; C++ makes that initialisation thread-safe.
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
    // Foundry and case are ignored, so "Arial [monotype]" maps like "arial"; unknown names give an
    // empty string.
    const QString key = SplitFoundry(family).Family.trimmed().toLower();
    for (const auto &[name, alias] : table)
        if (key == QLatin1String(name))
            return QString::fromLatin1(alias);
    return {};
}

bool FontService::findInstalled(const QString &family, bool bold, bool italic, FontLocation &out) {
    // Misses are cached too, so an uninstalled family is searched in fontconfig only once until
    // AddFontFolder clears the cache.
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

bool FontService::searchInstalled(const QString &requested, bool bold, bool italic, FontLocation &out) {
    const QString family = withKnownFoundry(requested);
    // A name empty after trimming never matches.
    if (family.trimmed().isEmpty())
        return false;
    FcPattern *pattern = FcPatternCreate();
    addFamily(pattern, family);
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
            // Entries without a file cannot be opened and are dropped.
            if (!c.path.isEmpty())
                candidates.push_back(c);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Two installed releases of one family (fonts-liberation beside fonts-liberation2): the newer wins.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        // Lower score first; ties go to the higher font revision, then path and index, so the
        // choice does not depend on fontconfig's listing order.
        if (a.score != b.score)
            return a.score < b.score;
        if (a.version != b.version)
            return a.version > b.version;
        return a.path != b.path ? a.path < b.path : a.index < b.index;
    });
    for (const Candidate &c : candidates) {
        try {
            // Each candidate is opened and kept only with a glyf table; one FreeType cannot open
            // is skipped.
            if (!FontFace::OpenFile(c.path, c.index)->HasGlyfOutlines())
                continue;
        } catch (const Exception &) {
            continue;
        }
        out.FilePath = c.path;
        out.FaceIndex = c.index;
        out.Family = c.family;
        // Found under its own name, so the location is not marked as a substitute.
        out.Aliased = false;
        return true;
    }
    return false;
}

bool FontService::HasTrueTypeFamily(const QString &family) {
    std::lock_guard lock(m_mutex);
    FontLocation loc;
    // Only the regular upright style is checked, for the family and then its alias.
    if (findInstalled(family, false, false, loc))
        return true;
    const QString alias = AliasOf(family);
    return !alias.isEmpty() && findInstalled(alias, false, false, loc);
}

FontKind FontService::KindOf(const QString &family, bool /*bold*/, bool /*italic*/) {
    std::lock_guard lock(m_mutex);
    // bold and italic are unused: a family gets one kind for all its styles.
    return kindOf(withKnownFoundry(family));
}

FontKind FontService::kindOf(const QString &family) {
    // Generic names classify themselves without a fontconfig query.
    if (auto generic = genericKind(family))
        return *generic;
    // The installed face of the family closest to upright regular, whatever its outlines: a family
    // keeps one kind over its styles, and its italics often lack the serifs its upright faces show.
    FcPattern *pattern = FcPatternCreate();
    addFamily(pattern, family);
    FcObjectSet *objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SPACING, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    std::optional<Candidate> best;
    // Follows the best face picked below; stays proportional when nothing is listed.
    int spacing = FC_PROPORTIONAL;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern *p = set->fonts[i];
            Candidate c;
            c.path = fcString(p, FC_FILE);
            c.index = fcInt(p, FC_INDEX, 0);
            c.score = styleScore(p, family, false, false);
            // The strict comparison keeps the first listed face among equal scores.
            if (!c.path.isEmpty() && (!best || c.score < best->score)) {
                best = c;
                spacing = fcInt(p, FC_SPACING, FC_PROPORTIONAL);
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::shared_ptr<FontFace> face;
    if (best) {
        try {
            // A face that cannot be opened leaves face null, and kindOfInstalled decides from
            // spacing and the configuration alone.
            face = FontFace::OpenFile(best->path, best->index);
        } catch (const Exception &) {
        }
    }
    return kindOfInstalled(face.get(), family, spacing);
}

bool FontService::findStandIn(const QString &requested, bool bold, bool italic, FontLocation &out) {
    const QString family = withKnownFoundry(requested);
    // Generic names skip this check; any other family with no listed face makes the search fail,
    // so Locate moves on to DefaultFamily.
    if (!genericKind(family)) {
        // Only a family that is installed (without TrueType outlines) has a kind to keep.
        if (!anyFaceListed(family))
            return false;
    }
    const FontKind kind = kindOf(family);
    FcPattern *pattern = FcPatternCreate();
    // The family goes first so fontconfig's configured substitutes for it sort ahead; the generic
    // name of its kind follows.
    if (!genericKind(family))
        addFamily(pattern, family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(genericName(kind)));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (kind == FontKind::Mono)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // No trimming, so every face appears in fontconfig's preference order.
    FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted)
        return false;
    // In fontconfig's order, the first glyf face that keeps the kind, then the slant, then the weight
    // and the normal width; whatever of these no face keeps is given up in the reverse order.
    int bestScore = -1;
    constexpr int kMaxFacesLooked = 400;
    // Stops at a perfect score of 0 or after 400 faces, since each face examined is opened from
    // its file.
    for (int i = 0; i < sorted->nfont && i < kMaxFacesLooked && bestScore != 0; ++i) {
        FcPattern *p = sorted->fonts[i];
        const QString candidateFamily = fcString(p, FC_FAMILY);
        const QString path = fcString(p, FC_FILE);
        // Faces of the requested family are skipped; Locate calls this only after findInstalled
        // found no embeddable face of it.
        if (fcString(p, FC_FONTFORMAT) != QLatin1String("TrueType") || path.isEmpty() ||
            sameFamily(candidateFamily, family))
            continue;
        std::shared_ptr<FontFace> face;
        try {
            face = FontFace::OpenFile(path, fcInt(p, FC_INDEX, 0));
        } catch (const Exception &) {
            continue;
        }
        if (!face->HasGlyfOutlines())
            continue;
        const FontKind candidateKind =
            kindOfInstalled(face.get(), candidateFamily, fcInt(p, FC_SPACING, FC_PROPORTIONAL));
        const bool candidateBold = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
        // The weights make priorities strict, as 100+10+1 stays below 1000: a face of the right
        // kind, upright when italic is asked and otherwise matching, scores 100 and beats any face
        // of the wrong kind.
        const int score = (candidateKind != kind ? 1000 : 0) +
                          (isItalicSlant(fcInt(p, FC_SLANT, FC_SLANT_ROMAN)) != italic ? 100 : 0) +
                          (candidateBold != bold ? 10 : 0) +
                          (fcInt(p, FC_WIDTH, FC_WIDTH_NORMAL) != FC_WIDTH_NORMAL ? 1 : 0);
        // Among equal scores the earliest face in fontconfig's order stays.
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            out.FilePath = path;
            out.FaceIndex = face->FaceIndex();
            out.Family = candidateFamily;
        }
    }
    FcFontSetDestroy(sorted);
    return bestScore >= 0;
}

const std::vector<FontService::SortedFace> &FontService::sortedFaces(const QString &family, bool bold,
                                                                     bool italic) {
    const auto key = std::make_tuple(family.trimmed().toLower(), bold, italic);
    auto it = m_sorted.find(key);
    if (it != m_sorted.end())
        return it->second;
    std::vector<SortedFace> faces;
    FcPattern *pattern = FcPatternCreate();
    addFamily(pattern, family);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (sorted) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcPattern *p = sorted->fonts[i];
            FcCharSet *charset = nullptr;
            // Faces without a character set cannot answer coverage and are left out.
            if (FcPatternGetCharSet(p, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
                continue;
            SortedFace f;
            f.family = fcString(p, FC_FAMILY);
            f.path = fcString(p, FC_FILE);
            f.index = fcInt(p, FC_INDEX, 0);
            f.trueType = fcString(p, FC_FONTFORMAT) == QLatin1String("TrueType");
            // FcCharSetCopy takes a reference of its own, so the set outlives FcFontSetDestroy
            // below; the deleter releases it when the last copy of the SortedFace goes.
            f.charset = std::shared_ptr<void>(FcCharSetCopy(charset),
                                              [](void *c) { FcCharSetDestroy(static_cast<FcCharSet *>(c)); });
            faces.push_back(std::move(f));
        }
        FcFontSetDestroy(sorted);
    }
    return m_sorted.emplace(key, std::move(faces)).first->second;
}

QString FontService::FallbackFamily(const QString &family, bool bold, bool italic, char32_t ch) {
    std::lock_guard lock(m_mutex);
    // The character is part of the key and empty answers are cached, so each family, style and
    // character is searched once.
    const auto key = std::make_tuple(family.trimmed().toLower(), bold, italic, ch);
    auto it = m_fallbacks.find(key);
    if (it != m_fallbacks.end())
        return it->second;
    QString answer;
    for (const SortedFace &f : sortedFaces(family, bold, italic)) {
        // Only TrueType faces whose character set claims the character count, in fontconfig's
        // order for the requested family and style.
        if (!f.trueType || f.family.isEmpty() ||
            !FcCharSetHasChar(static_cast<FcCharSet *>(f.charset.get()), ch))
            continue;
        // The face the family resolves to for this style must have the character too.
        FontLocation loc;
        if (!findInstalled(f.family, bold, italic, loc))
            continue;
        try {
            // findInstalled may pick a different face of that family than fontconfig listed, so
            // the glyph is checked in it; glyph 0 means unmapped.
            if (openShared(loc.FilePath, loc.FaceIndex)->GlyphIndex(ch) == 0)
                continue;
        } catch (const Exception &) {
            continue;
        }
        answer = f.family;
        break;
    }
    // An empty answer means no installed family covers the character.
    m_fallbacks.emplace(key, answer);
    return answer;
}

void FontService::AddFontFolder(const QString &folder) {
    std::lock_guard lock(m_mutex);
    const QByteArray path = QFile::encodeName(folder);
    // The folder joins fontconfig's current application fonts; a failure throws before any cache
    // is touched.
    if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8 *>(path.constData())))
        throw Exception(QString("Cannot read the fonts of %1").arg(folder));
    // The four result caches go because the new faces can change any of their answers.
    m_locations.clear();
    m_installed.clear();
    m_sorted.clear();
    m_fallbacks.clear();
}

std::shared_ptr<FontFace> FontService::openShared(const QString &path, int index) {
    // The first use creates an empty slot; an expired face is reopened. An exception from OpenFile
    // propagates and leaves the slot empty.
    auto &slot = m_faces[{path, index}];
    if (auto face = slot.lock())
        return face;
    auto face = FontFace::OpenFile(path, index);
    slot = face;
    return face;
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
            found = findStandIn(family, bold, italic, loc);
        if (!found)
            found = findInstalled(DefaultFamily(), bold, italic, loc);
        // Any location found after the family's own lookup failed is marked as a substitute.
        loc.Aliased = found;
    }
    if (!found)
        throw Exception(QString("No TrueType font is installed for %1").arg(family));
    m_locations.emplace(key, loc);
    return loc;
}

std::shared_ptr<FontFace> FontService::Resolve(const QString &family, bool bold, bool italic) {
    // Locate takes and releases m_mutex itself; the lock here is taken only after it returns.
    FontLocation loc = Locate(family, bold, italic);
    std::lock_guard lock(m_mutex);
    return openShared(loc.FilePath, loc.FaceIndex);
}

TextMetrics FontService::CanvasTextMetrics(const QString &family, bool bold, bool italic, int points,
                                           int pixelsPerInch) {
    const long long product = static_cast<long long>(points) * pixelsPerInch;
    // MulDiv rounds half away from zero.
    const long long em = (product >= 0 ? product + 36 : product - 36) / 72;
    // A negative result is made positive before use as the em height.
    return Resolve(family, bold, italic)->GetTextMetrics(static_cast<int>(em < 0 ? -em : em));
}

} // namespace platform
