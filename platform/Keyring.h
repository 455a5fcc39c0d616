#pragma once
// Secrets that must not be stored in the clear (the SMTP password). The program keeps them in the
// desktop's keyring through QtKeychain; where no keyring answers, a secret lives for the run only.
#include <QString>
#include <map>

namespace platform {

class SecretStore {
public:
    enum class Status { Ok, NotFound, Unavailable };
    virtual ~SecretStore() = default;
    virtual Status Read(const QString &key, QString &value) = 0;
    virtual Status Write(const QString &key, const QString &value) = 0;
    // Removing a key that is not there counts as Ok.
    virtual Status Remove(const QString &key) = 0;
};

// The system keyring (Secret Service, KWallet) through QtKeychain. Each call waits for the
// keyring's answer (user input is held back meanwhile) for at most timeoutMs.
class Keyring : public SecretStore {
public:
    explicit Keyring(QString service = QStringLiteral("qorvix/Vellumo"), int timeoutMs = 30000);
    Status Read(const QString &key, QString &value) override;
    Status Write(const QString &key, const QString &value) override;
    Status Remove(const QString &key) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// Keeps secrets in memory; tests use it, and it can stand for "no keyring" (unavailable = true).
class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(bool unavailable = false) : m_unavailable(unavailable) {}
    Status Read(const QString &key, QString &value) override;
    Status Write(const QString &key, const QString &value) override;
    Status Remove(const QString &key) override;
    const std::map<QString, QString> &Secrets() const { return m_secrets; }

private:
    bool m_unavailable;
    std::map<QString, QString> m_secrets;
};

// The store the program uses: the system keyring unless another one is installed (tests).
SecretStore &TheSecretStore();
// Installs a store (nullptr puts the system keyring back); returns the previous installed one.
SecretStore *InstallSecretStore(SecretStore *store);

} // namespace platform
