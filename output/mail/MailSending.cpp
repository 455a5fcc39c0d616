/*
 * Runs a prepared message's transmission on a thread of its own and carries its reports back to
 * this object's thread. Start prepares the message on the caller's thread and then starts run. run
 * calls Transmit with a progress callback that thins out reports and a stop check that reads the
 * job's atomic flag, then posts finish. finish joins the thread, releases the job and emits
 * Finished. The destructor sets the flag and joins instead, so a finish still queued never runs.
 */
#include "output/mail/MailSending.h"

#include "platform/Exception.h"

#include <QMetaObject>

#include <chrono>

namespace mail {

MailSending::MailSending(QObject *parent) : QObject(parent) {}

MailSending::~MailSending() {
    // Not joinable means either nothing was started or finish has already joined the thread.
    if (!m_thread.joinable())
        return;
    // The stop check handed to Transmit reads this flag, which lets Transmit end so that the join
    // can return.
    m_job->stop = true;
    m_thread.join();
    // Reports still queued go with this object.
}

void MailSending::Start(const MailRequest &request, const MailAccount &account) {
    // A second Start while a job exists is refused before anything is prepared.
    if (m_job)
        throw platform::Exception(QStringLiteral("Wiadomość jest już wysyłana."));
    auto job = std::make_unique<Job>();
    // PrepareOutgoing may throw. Because it runs before the thread exists, a refused message
    // leaves m_job and m_thread untouched.
    job->mail = PrepareOutgoing(request, account);
    // The thread gets only a raw pointer. The job stays owned by m_job until finish or the
    // destructor, and both of them join first.
    m_thread = std::thread([this, j = job.get()] { run(*j); });
    m_job = std::move(job);
}

// On the sending thread: only the job and queued calls to this object, which lives until the
// thread has been joined.
void MailSending::run(Job &job) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReport{};
    // -1 never matches a real count, so the first report always passes the duplicate check.
    std::int64_t lastDone = -1;
    bool awaiting = false;
    const auto progress = [&](std::int64_t done, std::int64_t total) {
        const Clock::time_point now = Clock::now();
        const bool whole = done >= total;
        // For example, with total 1000, a call at done 400 only 20 ms after the last report is
        // skipped, while done 1000 goes out at once. A repeat of the last done value is always
        // dropped.
        if (done == lastDone || (!whole && now - lastReport < std::chrono::milliseconds(50)))
            return;
        lastDone = done;
        lastReport = now;
        QMetaObject::invokeMethod(
            this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
        // awaiting keeps AwaitingAnswer to a single emission even when several counts at or past
        // total arrive.
        if (whole && !awaiting) {
            awaiting = true;
            QMetaObject::invokeMethod(
                this, [this] { emit AwaitingAnswer(); }, Qt::QueuedConnection);
        }
    };
    try {
        Transmit(job.mail, progress, [&job] { return job.stop.load(); });
    } catch (...) {
        // The exception is kept here and turned into text on the object's thread. Letting it
        // escape the thread function would end the program.
        job.failure = std::current_exception();
    }
    // This is posted after failure is written, and finish reads failure only after joining.
    QMetaObject::invokeMethod(
        this, [this] { finish(); }, Qt::QueuedConnection);
}

void MailSending::finish() {
    m_thread.join();
    // m_job is emptied before Finished is emitted, so a slot on Finished sees Running false and
    // may Start again.
    const std::unique_ptr<Job> job = std::move(m_job);
    const QString failure = job->failure ? FailureText(job->failure, job->mail) : QString();
    emit Finished(failure);
}

} // namespace mail
