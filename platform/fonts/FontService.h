#pragma once
// The font service that stands in for GDI's font enumeration and font mapping: fontconfig finds the
// installed TrueType (glyf) face for a family and style; families missing here go through a
// metric-compatible alias table. Measuring and embedding both take their face from here.
#include "platform/fonts/FontFace.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace platform {

// The kind of face a family stands for, which a stand-in keeps.
enum class FontKind { Sans, Serif, Mono };

// A family name split from the foundry that Qt's font dialog appends when several foundries make
// the family: "Nimbus Mono PS [urw]" is the family "Nimbus Mono PS" of the foundry "urw".
struct FamilyName {
    QString Family;
    QString Foundry; // empty when the name gives none
};
FamilyName SplitFoundry(const QString &name);

// Where a family and style were found.
struct FontLocation {
    QString FilePath;
    int FaceIndex = 0;
    QString Family; // the installed family that answers (after aliasing)
    bool Aliased = false;
};

class FontService {
public:
    static FontService &Get();

    // Family used for every family that is neither installed nor named in the alias table.
    static QString DefaultFamily() { return QStringLiteral("DejaVu Sans"); }
    // The metric-compatible stand-in of a family missing on this system (Arial -> Liberation Sans...),
    // or an empty text when the alias table does not name it.
    static QString AliasOf(const QString &family);

    // Font enumeration: whether a TrueType face answers the family, installed or through the alias table.
    bool HasTrueTypeFamily(const QString &family);

    // The file of the face for a family and style (a family may carry its foundry: "C059 [UKWN]"): the installed family when it has TrueType outlines,
    // else its alias; a family installed without TrueType outlines (CFF, Type 1) and the generic
    // families ("Serif", "Sans Serif", "Monospace") take the closest TrueType face of their kind, weight
    // and slant in fontconfig's order; anything else DefaultFamily(). Throws platform::Exception when
    // not even that exists.
    FontLocation Locate(const QString &family, bool bold, bool italic);

    // Serif, sans or mono: a generic family by its name; an installed face by fontconfig's spacing,
    // its fixed pitch, Latin advances, PANOSE and OS/2 family class, else by the generic families
    // fontconfig's configuration puts the family in, else by the serifs of its letters. Taken from the
    // family's upright regular face: the style does not change the kind.
    FontKind KindOf(const QString &family, bool bold, bool italic);

    // The TrueType family that draws `ch` for text set in `family` when the family's own face lacks
    // it: the first family in fontconfig's fallback order, the text's own family included (its other
    // faces), whose face for the style (as Resolve opens it) has the character. Empty when none has it.
    QString FallbackFamily(const QString &family, bool bold, bool italic, char32_t ch);

    // Makes the fonts of a folder available beside the installed ones (fonts that come with the
    // program, test fonts). Answers given before are forgotten.
    void AddFontFolder(const QString &folder);

    // The opened face for a family and style. A face stays shared while someone holds it, so a
    // document that keeps its faces opens each font file once.
    std::shared_ptr<FontFace> Resolve(const QString &family, bool bold, bool italic);

    // Text metrics of a canvas font given in points at a resolution, as GDI makes it: the em is
    // MulDiv(points, pixelsPerInch, 72) pixels. Page layout takes its line height (Height) from here.
    TextMetrics CanvasTextMetrics(const QString &family, bool bold, bool italic, int points,
                                  int pixelsPerInch);

private:
    FontService() = default;
    // The installed glyf face of exactly this family closest to the style, if any (answers are kept).
    bool findInstalled(const QString &family, bool bold, bool italic, FontLocation &out);
    bool searchInstalled(const QString &family, bool bold, bool italic, FontLocation &out);
    // The closest glyf face of the family's kind for a family installed without one, or a generic one.
    bool findStandIn(const QString &family, bool bold, bool italic, FontLocation &out);
    // `family` as withKnownFoundry gives it: a foundry it names made some installed face.
    FontKind kindOf(const QString &family);
    std::shared_ptr<FontFace> openShared(const QString &path, int index);

    struct SortedFace {
        QString family;
        QString path;
        int index = 0;
        bool trueType = false;
        std::shared_ptr<void> charset; // FcCharSet
    };
    // fontconfig's fallback order for a family and style, as the screen uses it.
    const std::vector<SortedFace> &sortedFaces(const QString &family, bool bold, bool italic);

    std::mutex m_mutex;
    std::map<std::tuple<QString, bool, bool>, FontLocation> m_locations;
    std::map<std::tuple<QString, bool, bool>, std::pair<bool, FontLocation>> m_installed;
    std::map<std::pair<QString, int>, std::weak_ptr<FontFace>> m_faces;
    std::map<std::tuple<QString, bool, bool>, std::vector<SortedFace>> m_sorted;
    std::map<std::tuple<QString, bool, bool, char32_t>, QString> m_fallbacks;
};

} // namespace platform
