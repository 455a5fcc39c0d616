#include "workspace/album/LangText.h"

namespace workspace {

QString Tr(const QString &group, const QString &text) {
    // The program runs in "PL", where every lookup gives the Polish source text.
    Q_UNUSED(group);
    return text;
}

} // namespace workspace
