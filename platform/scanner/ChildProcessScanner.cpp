#include "platform/scanner/ChildProcessScanner.h"

#include "platform/Paths.h"
#include "platform/scanner/ScanHelperProtocol.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <functional>
#include <pthread.h>

namespace platform {
namespace {

namespace protocol = scanhelper;

constexpr int kStartMs = 5000;
constexpr int kPollMs = 50;
constexpr int kReapMs = 1000; // after SIGKILL

enum class Ending {
    Outcome,    // the helper said how it went
    Stopped,    // on request
    TimedOut,   // a time limit ran out
    NotStarted, // the helper could not be started
    Broken,     // it crashed, ended without an outcome, or wrote what it never writes
};

// How a run of the helper ended.
struct HelperEnd {
    Ending How = Ending::Broken;
    QByteArray Outcome; // the outcome word, for Ending::Outcome
    QString Detail;
};

// One line of the helper's output other than the outcome; false when it is not one of the lines
// this run expects.
using EventHandler = std::function<bool(const QByteArrayList &fields)>;

// Waits up to graceMs for the helper to end by itself, after asking it to stop when askFirst;
// then kills it. True when it ended by itself.
bool EndChild(QProcess &process, bool askFirst, int graceMs) {
    if (process.state() == QProcess::NotRunning)
        return true;
    if (askFirst)
        process.terminate();
    if (process.waitForFinished(graceMs))
        return true;
    process.kill();
    process.waitForFinished(kReapMs);
    return false;
}

// The helper starts with its stop signals blocked and takes them once it is ready, so a stop sent
// at once is not lost (nor does it end the helper before it can stop the device).
void BlockStopSignalsInChild(QProcess &process) {
    const sigset_t stop = protocol::StopSignalSet();
    process.setChildProcessModifier([stop] { pthread_sigmask(SIG_BLOCK, &stop, nullptr); });
}

class HelperRun {
public:
    HelperRun(const QString &program, const QStringList &arguments, const ScanTimeLimits &limits)
        : m_program(program), m_arguments(arguments), m_limits(limits) {}

    // wholeLimitMs: the limit of the whole run (0: none); the silence limit holds always.
    HelperEnd Run(const std::atomic_bool *stop, int wholeLimitMs, const EventHandler &onEvent) {
        if (stop && stop->load())
            return {Ending::Stopped, {}, {}};
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardInputFile(QProcess::nullDevice());
        BlockStopSignalsInChild(process);
        process.start(m_program, m_arguments);
        if (!process.waitForStarted(kStartMs)) {
            EndChild(process, false, 0);
            return {Ending::NotStarted, {}, m_program};
        }
        QElapsedTimer sinceStart, sinceLine;
        sinceStart.start();
        sinceLine.start();
        QByteArray pending;
        for (;;) {
            if (stop && stop->load()) {
                const bool endedByItself = EndChild(process, true, m_limits.StopMs);
                const QByteArrayList outcome = TakeLastEvents(process, pending, onEvent);
                return {Ending::Stopped, {}, StoppedText(process, outcome, endedByItself)};
            }
            if ((wholeLimitMs > 0 && sinceStart.elapsed() > wholeLimitMs) ||
                sinceLine.elapsed() > m_limits.SilenceMs) {
                EndChild(process, true, m_limits.StopMs);
                TakeLastEvents(process, pending, onEvent);
                return {Ending::TimedOut, {}, QStringLiteral("time limit")};
            }
            process.waitForReadyRead(kPollMs);
            const bool ended = process.state() == QProcess::NotRunning;
            pending += process.readAllStandardOutput();
            qsizetype newline;
            while ((newline = pending.indexOf('\n')) >= 0) {
                const QByteArrayList fields = pending.left(newline).split('\t');
                pending.remove(0, newline + 1);
                sinceLine.restart();
                if (fields.size() >= 2 && fields[0] == protocol::kOutcome) {
                    // Its last word is said: give it the time to let go of the device.
                    EndChild(process, false, m_limits.StopMs);
                    return {Ending::Outcome, fields[1],
                            fields.size() > 2 ? QString::fromUtf8(fields[2]) : QString()};
                }
                if (!onEvent(fields)) {
                    EndChild(process, false, 0);
                    return {Ending::Broken, {}, QStringLiteral("unexpected output")};
                }
            }
            if (pending.size() > protocol::kMaxLine) {
                EndChild(process, false, 0);
                return {Ending::Broken, {}, QStringLiteral("unexpected output")};
            }
            if (ended)
                return {Ending::Broken, {}, EndedText(process)};
        }
    }

private:
    // After the helper was ended early: the whole lines it wrote until then, the devices it found
    // among them, still count. Its outcome, returned, no longer decides; lines of another kind are
    // passed over.
    static QByteArrayList TakeLastEvents(QProcess &process, QByteArray &pending,
                                         const EventHandler &onEvent) {
        pending += process.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0 && newline <= protocol::kMaxLine) {
            const QByteArrayList fields = pending.left(newline).split('\t');
            pending.remove(0, newline + 1);
            if (fields.size() >= 2 && fields[0] == protocol::kOutcome)
                return fields;
            onEvent(fields);
        }
        return {};
    }

    // For diagnostics: how a helper asked to stop ended. Its own words (kStopped when it stopped
    // as asked) when it said its outcome and then exited; else also how it ended.
    static QString StoppedText(const QProcess &process, const QByteArrayList &outcome, bool endedByItself) {
        QStringList words;
        if (outcome.size() >= 2)
            words << QString::fromUtf8(outcome.size() > 2 ? outcome[2] : outcome[1]);
        if (!endedByItself)
            words << QStringLiteral("the scanner helper did not end in time and was killed");
        else if (outcome.size() < 2 || process.exitStatus() != QProcess::NormalExit)
            words << EndedText(process);
        return words.join(QStringLiteral("; "));
    }

    static QString EndedText(const QProcess &process) {
        if (process.exitStatus() == QProcess::CrashExit)
            return QStringLiteral("the scanner helper crashed or was ended by a signal");
        return QStringLiteral("the scanner helper ended without an outcome (exit code %1)")
            .arg(process.exitCode());
    }

    QString m_program;
    QStringList m_arguments;
    ScanTimeLimits m_limits;
};

ScanStatus StatusOf(const HelperEnd &end) {
    switch (end.How) {
    case Ending::Outcome:
        if (end.Outcome == protocol::kDone)
            return ScanStatus::Done;
        if (end.Outcome == protocol::kCancelled)
            return ScanStatus::Cancelled;
        if (end.Outcome == protocol::kUnavailable)
            return ScanStatus::Unavailable;
        return ScanStatus::Failed;
    case Ending::Stopped:
        return ScanStatus::Cancelled;
    case Ending::NotStarted:
        return ScanStatus::HelperMissing;
    case Ending::TimedOut:
    case Ending::Broken:
        break;
    }
    return ScanStatus::Failed;
}

bool IsPercent(const QByteArray &text) {
    bool ok = false;
    const int percent = text.toInt(&ok);
    return ok && percent >= -1 && percent <= 100;
}

// Work folders of scans whose program ended without removing them (a crash mid-scan): gone once
// they are a day old, older than any scan still running.
void RemoveAbandonedWorkFolders(const QString &folder) {
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".vellumo-scan-*")},
                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        if (entry.lastModified() < dayAgo)
            QDir(entry.absoluteFilePath()).removeRecursively();
}

} // namespace

ChildProcessScanner::ChildProcessScanner(QString program, ScanTimeLimits limits)
    : m_program(std::move(program)), m_limits(limits) {}

QString ChildProcessScanner::DefaultProgram() {
    return ProgramFolderPath() + QString::fromLatin1(protocol::ProgramName());
}

DeviceSearch ChildProcessScanner::ListDevices(const std::atomic_bool *stop) {
    DeviceSearch search;
    HelperRun run(m_program, {QString::fromLatin1(protocol::kList)}, m_limits);
    const HelperEnd end = run.Run(stop, m_limits.SearchMs, [&search](const QByteArrayList &fields) {
        if (fields.size() != 5 || fields[0] != protocol::kDevice || fields[1].isEmpty())
            return false;
        search.Devices.append({QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                               QString::fromUtf8(fields[3]), QString::fromUtf8(fields[4])});
        return true;
    });
    search.Status = StatusOf(end);
    search.TimedOut = end.How == Ending::TimedOut;
    search.Detail = end.Detail;
    return search;
}

ScanOutcome ChildProcessScanner::Acquire(const ScanParameters &parameters, const QString &targetFile,
                                         const std::atomic_bool *stop, const ScanProgress &progress) {
    const QFileInfo target(targetFile);
    RemoveAbandonedWorkFolders(target.absolutePath());
    // Beside the target, so the finished picture moves there by a rename.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.vellumo-scan-XXXXXX"));
    if (!work.isValid())
        return {ScanStatus::Failed, QStringLiteral("cannot write in ") + target.absolutePath()};
    const QString part = work.filePath(QStringLiteral("scan.png"));
    const QStringList arguments{
        QString::fromLatin1(protocol::kScan), parameters.DeviceId,
        QString::fromLatin1(parameters.Mode == ScanColorMode::Color ? protocol::kColor : protocol::kGray),
        QString::number(parameters.Resolution), part};
    HelperRun run(m_program, arguments, m_limits);
    const HelperEnd end = run.Run(stop, 0, [&progress](const QByteArrayList &fields) {
        if (fields.size() != 2 || fields[0] != protocol::kProgress || !IsPercent(fields[1]))
            return false;
        if (progress)
            progress(fields[1].toInt());
        return true;
    });
    const ScanStatus status = StatusOf(end);
    if (status != ScanStatus::Done)
        return {status, end.Detail};
    const QFileInfo written(part);
    if (!written.isFile() || written.size() == 0)
        return {ScanStatus::Failed, QStringLiteral("the scanner helper wrote no picture")};
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(targetFile).constData()) != 0)
        return {ScanStatus::Failed, QStringLiteral("cannot write ") + targetFile};
    return {ScanStatus::Done, {}};
}

} // namespace platform
