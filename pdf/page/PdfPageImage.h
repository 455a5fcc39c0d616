#pragma once
// Placing image XObjects on a page: the aspect fit of KeepImageAspectRatio.

namespace pdf {

// The box (width, height) an image of pixelWidth x pixelHeight is drawn in when its aspect ratio
// is kept: when the box is larger than the picture in either direction the larger factor wins
// (the image may reach beyond the box on one side), otherwise the smaller one (it fits inside).
void KeepAspectFit(int pixelWidth, int pixelHeight, long double &width, long double &height);

} // namespace pdf
