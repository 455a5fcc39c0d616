/*
 * Passes a group and text unchanged to the language table's Translate.
 */
#include "workspace/album/LangText.h"

#include "lang/Lang_admin.h"

namespace workspace {

QString Tr(const QString &group, const QString &text) {
    return Translate(group, text);
}

} // namespace workspace
