#pragma once
// The product's web address as the interface language gives it.
#include <QString>

// Translate("APP_URL", the build's address); empty, and nothing looked up, when the build names
// no address.
QString TranslatedProductAddress();
