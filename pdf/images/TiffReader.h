#pragma once
// The pages (directories) of a TIFF file as pictures, through libtiff's RGBA interface.
#include <QImage>
#include <QString>
#include <functional>

namespace pdf {

// Calls page once per directory, in file order, with the directory's picture (top row first,
// red, green and blue where they belong). Throws "Invalid tiff file name" when the file cannot
// be opened and a platform::Exception when a directory cannot be read.
void ReadTiffPages(const QString &path, const std::function<void(const QImage &page)> &page);

} // namespace pdf
