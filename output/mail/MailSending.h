#pragma once
// One message at a time sent on a thread of its own, so the window that starts it goes on serving
// its events (repaints, keys, screen readers) however long the server takes. The message is
// built here, on the window's thread; the sending thread gets it whole and reports back only by
// queued signals.
#include "output/mail/MailSender.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace mail {

class MailSending : public QObject {
    Q_OBJECT
public:
    explicit MailSending(QObject *parent = nullptr);
    // A sending still running is stopped (its connection cut at once) and its thread awaited,
    // which takes a second at most; its outcome is never reported.
    ~MailSending() override;
    MailSending(const MailSending &) = delete;
    MailSending &operator=(const MailSending &) = delete;

    // Builds the message and starts sending it. Throws platform::Exception, starting nothing, for
    // what PrepareOutgoing refuses, and while another sending runs.
    void Start(const MailRequest &request, const MailAccount &account);
    // From Start until Finished is emitted.
    bool Running() const { return m_job != nullptr; }

signals:
    // Bytes of the message gone out, of all; at most about twenty a second.
    void Progress(qint64 done, qint64 total);
    // The whole message went out; the server's answer to its end is awaited.
    void AwaitingAnswer();
    // The sending ended: `failure` is empty when the server took the message, else what the user
    // is told (FailureText).
    void Finished(const QString &failure);

private:
    struct Job {
        OutgoingMail mail;
        std::atomic<bool> stop{false};
        std::exception_ptr failure; // written by the sending thread, read once it has ended
    };
    void run(Job &job);
    void finish();

    std::unique_ptr<Job> m_job;
    std::thread m_thread;
};

} // namespace mail
