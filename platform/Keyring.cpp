/*
 * Implements the secret stores. Keyring turns each Read, Write and Remove into a QtKeychain job
 * for its service name and waits for it in runJob, which maps the job's error to Ok, NotFound or
 * Unavailable. MemorySecretStore keeps secrets in a map and fails every call while it was built
 * unavailable. TheSecretStore returns the installed store when one is set, otherwise a single
 * Keyring made on first use. InstallSecretStore only swaps a pointer, so the caller keeps
 * ownership and must keep the store alive while it is installed.
 */
#include "platform/Keyring.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

// Runs a QtKeychain job and waits for it. A job that outlives the wait deletes itself later.
// onDone sees the finished job only while the caller still waits.
SecretStore::Status runJob(QKeychain::Job *job, int timeoutMs,
                           const std::function<void(QKeychain::Job *)> &onDone = {}) {
    job->setAutoDelete(true);
    QEventLoop loop;
    SecretStore::Status status = SecretStore::Status::Unavailable;
    bool done = false;
    // The loop is the connection's context, so the connection goes away with the loop when runJob
    // returns; a job that finishes later can then no longer touch the captured locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        done = true;
        if (onDone)
            onDone(j);
        switch (j->error()) {
        case QKeychain::NoError:
            status = SecretStore::Status::Ok;
            break;
        case QKeychain::EntryNotFound:
            status = SecretStore::Status::NotFound;
            break;
        default:
            status = SecretStore::Status::Unavailable;
            qWarning("Keyring: %s", qPrintable(j->errorString()));
            break;
        }
        loop.quit();
    });
    // The timer also has the loop as its context, so a timeout that never fires cannot quit a
    // later loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished during start() has already set done, and exec would otherwise wait for
    // the timeout. Other events, such as timers and painting, still run while the loop waits.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // On a timeout done is still false, so the result is Unavailable whatever the job reports
    // later.
    return done ? status : SecretStore::Status::Unavailable;
}

SecretStore *&installed() {
    static SecretStore *store = nullptr;
    return store;
}
} // namespace

Keyring::Keyring(QString service, int timeoutMs) : m_service(std::move(service)), m_timeoutMs(timeoutMs) {}

SecretStore::Status Keyring::Read(const QString &key, QString &value) {
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false); // never a plain-text file
    QString read;
    // read is filled only inside the callback, while the job is still alive; textData is not read
    // from the job after the wait.
    Status s = runJob(job, m_timeoutMs, [&read](QKeychain::Job *j) {
        if (j->error() == QKeychain::NoError)
            read = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
    });
    // value is left untouched on NotFound or Unavailable.
    if (s == Status::Ok)
        value = read;
    return s;
}

SecretStore::Status Keyring::Write(const QString &key, const QString &value) {
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(value);
    return runJob(job, m_timeoutMs);
}

SecretStore::Status Keyring::Remove(const QString &key) {
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    Status s = runJob(job, m_timeoutMs);
    // This is where a missing entry is turned into the Ok that SecretStore promises.
    return s == Status::NotFound ? Status::Ok : s;
}

SecretStore::Status MemorySecretStore::Read(const QString &key, QString &value) {
    if (m_unavailable)
        return Status::Unavailable;
    auto it = m_secrets.find(key);
    if (it == m_secrets.end())
        return Status::NotFound;
    value = it->second;
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::Write(const QString &key, const QString &value) {
    if (m_unavailable)
        return Status::Unavailable;
    m_secrets[key] = value;
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::Remove(const QString &key) {
    if (m_unavailable)
        return Status::Unavailable;
    // Erasing an absent key is a no-op, so Remove reports Ok for it, as the interface requires.
    m_secrets.erase(key);
    return Status::Ok;
}

SecretStore &TheSecretStore() {
    if (installed())
        return *installed();
    // Built on the first call that finds no installed store, and then reused for the rest of the
    // run.
    static Keyring system;
    return system;
}

SecretStore *InstallSecretStore(SecretStore *store) {
    SecretStore *previous = installed();
    installed() = store;
    return previous;
}

} // namespace platform
