#pragma once
// The four small pictures of the album tree, by their image index.
#include <QIcon>

namespace tree {

// 0 a root (black triangle pointing down), 10 a file (page with text lines and a folded corner),
// 5 a file that cannot be read as a project (red exclamation mark), 17 the open project (red
// arrow pointing right). Any other index gives an empty icon.
QIcon TreeIcon(int imageIndex);

} // namespace tree
