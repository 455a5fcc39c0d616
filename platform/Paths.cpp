/*
 * Builds the program's folder paths from the XDG environment variables, falling back to .config
 * and .cache under the home folder. Each folder is returned with a single trailing slash. The
 * documents folder comes from XDG_DOCUMENTS_DIR, taken from the environment or read from the
 * user-dirs.dirs file.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace platform {
namespace {
QString envOr(const char *name, const QString &fallback) {
    QString v = qEnvironmentVariable(name);
    // An empty variable counts as unset.
    return v.isEmpty() ? fallback : v;
}
QString home() { return envOr("HOME", QDir::homePath()); }
QString configHome() { return envOr("XDG_CONFIG_HOME", home() + "/.config"); }
QString cacheHome() { return envOr("XDG_CACHE_HOME", home() + "/.cache"); }

// Reads XDG_DOCUMENTS_DIR from the environment or user-dirs.dirs.
QString xdgDocumentsDir() {
    QString v = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (!v.isEmpty())
        return v;
    QFile f(configHome() + "/user-dirs.dirs");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    // Takes the quoted value of the first matching line. Only the literal text $HOME is expanded;
    // any other variable stays as written.
    static const QRegularExpression re(R"(^\s*XDG_DOCUMENTS_DIR\s*=\s*"(.*)\"\s*$)");
    while (!in.atEnd()) {
        auto m = re.match(in.readLine());
        if (m.hasMatch()) {
            QString p = m.captured(1);
            p.replace("$HOME", home());
            return p;
        }
    }
    return {};
}
} // namespace

QString WithTrailingSlash(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

QString JoinPath(const QString &folder, const QString &name) {
    // With an empty folder the name comes back unchanged, leading slashes included.
    if (folder.isEmpty())
        return name;
    QString n = name;
    // Leading slashes of the name are stripped so the result stays inside the folder: ("/a",
    // "//b") gives "/a/b".
    while (n.startsWith('/'))
        n.remove(0, 1);
    return WithTrailingSlash(folder) + n;
}

QString SettingsFolderPath() { return WithTrailingSlash(configHome() + "/qorvix/Vellumo"); }

QString DocumentsFolderPath() {
    QString d = xdgDocumentsDir();
    if (d.isEmpty() || d == home() || !QFileInfo(d).isDir())
        d = home();
    return WithTrailingSlash(d);
}

QString TempFolderPath() { return WithTrailingSlash(cacheHome() + "/qorvix/Vellumo/Temp"); }

QString ProgramFolderPath() {
    // Without a QCoreApplication instance the current working directory is used.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return WithTrailingSlash(dir);
}

bool EnsurePrivateFolder(const QString &folder) {
    if (folder.isEmpty())
        return false;
    if (!QDir().mkpath(folder))
        return false;
    // mkpath also succeeds for a folder that already exists, so this tightens an existing folder's
    // mode too; only the last component gets 0700.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace platform
