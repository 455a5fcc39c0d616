#pragma once
// The album as data: three texts and the photo entries in album order.
#include <QString>

#include <array>
#include <vector>

namespace album {

// Positions of a photo entry's ten sub-texts.
enum SubText : int {
    SubOrdinal = 0,   // "1" .. "n"
    SubTitle = 1,     // title as shown
    SubFileName = 2,  // file name with extension
    SubFolder = 3,    // folder of the file, ending with '/'
    SubSize = 4,      // size in MB as formatted text
    SubPath = 5,      // full path: the only file reference the program uses
    SubTitleCopy = 6, // second copy of the title
    SubDescription = 7,
    SubId = 8,        // GUID text in braces
    SubTitlePage = 9, // "1" puts the photo on the title page; "0" or "" does not
};
inline constexpr int SubTextCount = 10;
inline constexpr int PathColumn = SubPath;
inline constexpr int GuidColumn = SubId;

// The record each photo entry owns: what the project file and the album output use.
struct P_ProjektItem {
    QString Description;
    QString Title;
    bool operator==(const P_ProjektItem &) const = default;
};

struct PhotoEntry {
    std::array<QString, SubTextCount> SubItems;
    P_ProjektItem Item;

    const QString &Path() const { return SubItems[SubPath]; }
    bool OnTitlePage() const { return SubItems[SubTitlePage] == QLatin1String("1"); }
    bool operator==(const PhotoEntry &) const = default;
};

struct AlbumData {
    QString Name;
    QString Description; // line breaks as CR LF
    QString CommonTitle; // replaces every photo title in the output when not empty
    std::vector<PhotoEntry> Photos;
    bool operator==(const AlbumData &) const = default;
};

// What the album tree keeps for each project file it shows.
struct P_ProjektInfo {
    QString AlbumName;
    QString FileName; // the real file name within the projects folder
    int PictureCount = 0;
};

// A new photo entry for a file: title from the file name, a new ID, size text, no description.
PhotoEntry MakePhotoEntry(const QString &path, int ordinal);
// The size text of a photo file: bytes / 1024 / 1024 with two decimals in the user's number format.
QString PhotoSizeText(const QString &path);
// Sub-text 0 of every photo becomes its position counted from 1.
void Renumber(AlbumData &album);

} // namespace album
