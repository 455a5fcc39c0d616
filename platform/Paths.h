#pragma once
// Path helpers and the user's folders. Folder values always end with '/'.
#include <QString>

namespace platform {

// Appends '/' unless the text is empty or already ends with one.
QString WithTrailingSlash(const QString &folder);
// Joins a folder and a name with exactly one '/' between them.
QString JoinPath(const QString &folder, const QString &name);

// $XDG_CONFIG_HOME (or ~/.config) + "/qorvix/Vellumo/".
QString SettingsFolderPath();
// The XDG documents folder (user-dirs.dirs), else $HOME, with '/'.
QString DocumentsFolderPath();
// A private folder under $XDG_CACHE_HOME (or ~/.cache) + "/qorvix/Vellumo/", with '/'.
QString TempFolderPath();
// The folder of the running executable, with '/'.
QString ProgramFolderPath();

// Creates the folder (and parents) and sets mode 0700 on the last one. Returns false on failure.
bool EnsurePrivateFolder(const QString &folder);

} // namespace platform
