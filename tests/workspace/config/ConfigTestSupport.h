/*
 * Helpers shared by the configuration tests: each test gets its own program state, and environment
 * changes made through EnvOverride are undone when it is destroyed. ProgramState replaces the
 * program-wide globals, the language table and the secret store for its lifetime. The file helpers
 * read and write whole files as raw bytes, so tests can compare exact contents.
 */
#pragma once
// Fresh program-wide values, language table and secret store for one configuration test.
#include "lang/Lang_admin.h"
#include "platform/Keyring.h"
#include "platform/ProgramGlobals.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Google Test uses this overload to print QString values in failure messages, so they appear as
// quoted text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

// Sets environment variables for a scope and puts the old values back.
class EnvOverride {
public:
    // Only the pointer is stored, so name must outlive the object; the tests pass string literals.
    // The old value and whether it was set at all are saved before the variable is overwritten.
    void Set(const char *name, const QString &value) {
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value.toUtf8());
    }
    ~EnvOverride() {
        // Restores in reverse order, so a variable Set twice ends with its value from before the
        // first Set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

// Points HOME and the XDG folders at a fresh folder under the test's home.
inline void UseFreshHome(EnvOverride &env, const QString &home) {
    // Joined by plain concatenation, so home must end with a separator, e.g. "/tmp/t/" gives
    // "/tmp/t/.config".
    env.Set("HOME", home);
    env.Set("XDG_CONFIG_HOME", home + ".config");
    env.Set("XDG_CACHE_HOME", home + ".cache");
    env.Set("XDG_DOCUMENTS_DIR", home + "Dokumenty");
}

// The scopes are declared after the members they take, so globals and lang are built before the
// scopes use them and destroyed after them. The constructor installs secrets as the current store
// and remembers the previous one, which the destructor puts back.
class ProgramState {
public:
    ProgramState() : m_globalsScope(globals), m_langScope(lang) {
        m_previousStore = platform::InstallSecretStore(&secrets);
    }
    ~ProgramState() { platform::InstallSecretStore(m_previousStore); }

    ProgramGlobals globals;
    LANG_admin lang;
    platform::MemorySecretStore secrets;

private:
    platform::ProgramObject<ProgramGlobals>::Scope m_globalsScope;
    platform::ProgramObject<LANG_admin>::Scope m_langScope;
    platform::SecretStore *m_previousStore = nullptr;
};

inline QByteArray ReadFileBytes(const QString &path) {
    QFile f(path);
    // A missing file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A failed open records a fatal failure and leaves only this helper; the calling test keeps
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
