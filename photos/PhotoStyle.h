#pragma once
// The photo title and description style that the settings dialog edits, the configuration file
// keeps and the album output reads.
#include <QColor>
#include <QString>
#include <cstdint>

// A colour as the configuration file stores it: red in the low byte, then green, then blue.
using TColor = std::int32_t;

inline QColor TColorToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor QColorToTColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

struct PhotoTextStyle {
    QString fontName = "Tahoma";
    int fontSize = 12; // points
    TColor fontColor = 0;
    TColor background = 0; // title: the band colour; description: the photo and description areas
    bool bold = false;
    bool italic = false;
    bool operator==(const PhotoTextStyle &) const = default;
};

// The author text the settings start with: a request to the user, never published.
inline QString AuthorPlaceholder() {
    return QString::fromUtf8("Autor zdjęć: [zmień w ustawieniach programu]");
}

// The author text an album carries: none while the setting still holds the placeholder.
inline QString PublishedAuthor(const QString &author) {
    return author.trimmed() == AuthorPlaceholder() ? QString() : author;
}

struct PhotoStyle {
    // Title alignment: 0 left, 1 centre, 2 right.
    int titlePosition = 1;
    PhotoTextStyle title{"Tahoma", 14, 0, 14811135, false, false};
    // Description: 0 below the photo, 1 to its right, 2 chosen by the photo's shape.
    int descriptionPosition = 2;
    PhotoTextStyle description{"Tahoma", 12, 0, 16514043, false, false};
    // The separator panel's height; the line drawn is half of it.
    int separatorSize = 2;
    TColor separatorColor = 64;
    QString author = AuthorPlaceholder();
    bool operator==(const PhotoStyle &) const = default;
};
