// The scanner helper as a child process: stopped during a scan or a search, killed, hanging,
// writing garbage or ending early. Whatever it does, each call ends within its time limit and
// leaves no partial file.
#include "platform/scanner/ChildProcessScanner.h"
#include "platform/scanner/ScanHelperProtocol.h"

#include "ScanTestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::ScanColorMode;
using platform::ScanParameters;
using platform::ScanStatus;
using scantest::ScanFixture;

namespace {

// A scan slow enough to be stopped halfway: 200 mm square, the backend waiting 0.2 s after each
// 64 KB it delivers (about 1.6 s).
const QStringList kSlowScan{"enable-test-options true", "read-delay true", "read-delay-duration 200000",
                            "br_x 200.0", "br_y 200.0"};

ScanParameters TestDevice() {
    ScanParameters p;
    p.DeviceId = QStringLiteral("test:0");
    p.Mode = ScanColorMode::Color;
    p.Resolution = 50;
    return p;
}

// Sets the flag after the delay, from another thread (the scan blocks this one).
class StopAfter {
public:
    StopAfter(std::atomic_bool &flag, int ms)
        : m_thread([&flag, ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              flag = true;
          }) {}
    ~StopAfter() { m_thread.join(); }

private:
    std::thread m_thread;
};

// The helper processes this test process started (or its other children of this name).
QList<pid_t> HelperChildren(const QByteArray &name = "vellumo-scan") {
    QList<pid_t> children;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll(); // "pid (comm) state ppid ..."
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) != name)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == getpid())
            children << pid_t(line.left(line.indexOf(' ')).toInt());
    }
    return children;
}

// Sets the flag the given time after a helper process of this test started, from another thread.
class StopOnceAHelperRuns {
public:
    StopOnceAHelperRuns(std::atomic_bool &flag, int ms, const QByteArray &name = "vellumo-scan")
        : m_thread([&flag, ms, name] {
              QElapsedTimer waited;
              waited.start();
              while (HelperChildren(name).isEmpty() && waited.elapsed() < scantest::kPerScanMs)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              flag = true;
          }) {}
    ~StopOnceAHelperRuns() { m_thread.join(); }

private:
    std::thread m_thread;
};

class HelperProcess : public ScanFixture {
protected:
    void SetUp() override {
        ScanFixture::SetUp();
        out = dir + "out/";
        QDir().mkpath(out);
        target = out + "scan.png";
    }
    // A scan through this helper; its time is kept in elapsedMs.
    platform::ScanOutcome Scan(platform::Scanner &scanner, const std::atomic_bool *stop = nullptr) {
        QElapsedTimer clock;
        clock.start();
        const platform::ScanOutcome outcome = scanner.Acquire(TestDevice(), target, stop);
        elapsedMs = clock.elapsed();
        return outcome;
    }
    QString out, target;
    qint64 elapsedMs = 0;
};

} // namespace

class StopDuringTheScan : public HelperProcess, public ::testing::WithParamInterface<int> {};

// The program's stop ("Przerwij"), from the moment the helper exists to late in the scan: the
// helper stops the scan at the device itself and says so, then exits; it is neither ended by the
// signal nor killed. Nothing is written.
TEST_P(StopDuringTheScan, HelperStopsTheScanItselfAndWritesNothing) {
    scantest::UseSaneTestBackend(kSlowScan);
    std::atomic_bool stop{false};
    platform::ScanOutcome outcome;
    {
        StopOnceAHelperRuns stopper(stop, GetParam());
        outcome = Scan(*scantest::HelperScanner(), &stop);
    }
    EXPECT_EQ(outcome.Status, ScanStatus::Cancelled);
    EXPECT_EQ(outcome.Detail, platform::scanhelper::kStopped);
    EXPECT_LT(elapsedMs, GetParam() + scantest::TestLimits().StopMs + 1500);
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
    EXPECT_TRUE(HelperChildren().isEmpty());
}

// Milliseconds after the helper was started; the scan takes about 1.6 s.
INSTANTIATE_TEST_SUITE_P(AfterTheHelperStarted, StopDuringTheScan,
                         ::testing::Values(0, 20, 100, 400, 900, 1300),
                         [](const auto &info) { return "Ms" + std::to_string(info.param); });

// The program starts the helper with its stop signals blocked: a stop that comes while the helper
// is still starting (here a wrapper that waits before it runs the real helper, and leaves the
// signals as it found them) waits for it, rather than ending it before it can stop anything.
TEST_F(HelperProcess, StopBeforeTheHelperIsReadyWaitsForIt) {
    scantest::UseSaneTestBackend(kSlowScan);
    QDir().mkpath(dir + "slow/");
    const QString slowStart = dir + "slow/vellumo-scan";
    QFile script(slowStart);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/usr/bin/env python3\nimport os, sys, time\ntime.sleep(0.3)\nhelper = '" +
                 platform::ChildProcessScanner::DefaultProgram().toUtf8() +
                 "'\nos.execv(helper, [helper] + sys.argv[1:])\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::atomic_bool stop{false};
    platform::ScanOutcome outcome;
    {
        StopOnceAHelperRuns stopper(stop, 0, "python3");
        outcome = Scan(*scantest::HelperScanner(slowStart), &stop);
    }
    EXPECT_EQ(outcome.Status, ScanStatus::Cancelled);
    EXPECT_EQ(outcome.Detail, platform::scanhelper::kStopped);
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
}

struct SignalCase {
    const char *name;
    int signal;
    // After the scan's first progress line; not at once, as the test backend cancels its reader
    // thread asynchronously and, once in a while, while the new reader holds the allocator's lock.
    int ms;
};

void PrintTo(const SignalCase &c, std::ostream *os) {
    *os << c.name;
}

class SignalToTheHelper : public HelperProcess, public ::testing::WithParamInterface<SignalCase> {};

// A stop signal sent straight to the helper (by the desktop, or the user) mid-scan: the helper
// stops the scan at the device, says "cancelled" and exits normally, whatever the backend did to
// the signal's disposition (SANE's test backend resets SIGTERM to its default in its reader).
TEST_P(SignalToTheHelper, StopsTheScanAndExitsNormally) {
    scantest::UseSaneTestBackend(kSlowScan);
    QProcess helper;
    // In a sanitizer build the test backend's cancelled reader leaks its buffer; LeakSanitizer's
    // report is not to decide the exit code (the backend is unloaded by then, past suppressing).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("exitcode=0"));
    helper.setProcessEnvironment(environment);
    helper.start(platform::ChildProcessScanner::DefaultProgram(),
                 {QStringLiteral("scan"), QStringLiteral("test:0"), QStringLiteral("color"),
                  QStringLiteral("50"), target});
    ASSERT_TRUE(helper.waitForStarted(5000));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains('\n') && clock.elapsed() < scantest::kPerScanMs) {
        helper.waitForReadyRead(50);
        output += helper.readAllStandardOutput();
    }
    EXPECT_TRUE(output.startsWith("progress\t")) << output.toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().ms));
    ::kill(pid_t(helper.processId()), GetParam().signal);
    const bool ended = helper.waitForFinished(scantest::TestLimits().StopMs);
    if (!ended) {
        helper.kill();
        helper.waitForFinished(1000);
    }
    ASSERT_TRUE(ended);
    output += helper.readAllStandardOutput();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(output.endsWith(QByteArray("outcome\tcancelled\t") + platform::scanhelper::kStopped + '\n'))
        << output.toStdString();
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalToTheHelper,
    ::testing::Values(SignalCase{"TermEarly", SIGTERM, 50}, SignalCase{"TermMidScan", SIGTERM, 400},
                      SignalCase{"TermLate", SIGTERM, 1000}, SignalCase{"IntEarly", SIGINT, 50},
                      SignalCase{"IntLate", SIGINT, 1000}, SignalCase{"HupEarly", SIGHUP, 50},
                      SignalCase{"HupLate", SIGHUP, 1000}),
    [](const auto &info) { return std::string(info.param.name); });

// SANE's own thread layer has its readers ask for asynchronous cancellation, and cancels them at
// the end of every scan and on a stop. A reader cancelled that way inside the C library dies
// holding its lock (the test backend's did, about once in 40,000 scans, and the helper hung in its
// next library load). "cancelledreader" holds the loader's lock for most of its reader's time: in
// the helper, every scan still ends, whole or stopped, and the helper exits by itself.
class ReaderCancelledAsynchronously : public HelperProcess, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        HelperProcess::SetUp();
        const QString conf = dir + "sane-cancelledreader/";
        QDir().mkpath(conf);
        QFile dll(conf + "dll.conf");
        ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
        dll.write("cancelledreader\n");
        dll.close();
        qputenv("SANE_CONFIG_DIR", conf.toLocal8Bit());
        const QByteArray libraries = qgetenv("LD_LIBRARY_PATH");
        qputenv("LD_LIBRARY_PATH", VELLUMO_TEST_SANE_BACKENDS + (libraries.isEmpty() ? "" : ":" + libraries));
    }
};

TEST_P(ReaderCancelledAsynchronously, EveryScanEndsAndTheHelperExits) {
    const int stopAfterMs = GetParam();
    platform::ScanParameters device;
    device.DeviceId = QStringLiteral("cancelledreader:0");
    device.Mode = ScanColorMode::Gray;
    device.Resolution = 50;
    for (int scan = 0; scan < 8; ++scan) {
        SCOPED_TRACE(scan);
        std::atomic_bool stop{false};
        platform::ScanOutcome outcome;
        QElapsedTimer clock;
        clock.start();
        {
            std::optional<StopOnceAHelperRuns> stopper;
            if (stopAfterMs >= 0)
                stopper.emplace(stop, stopAfterMs);
            outcome = scantest::HelperScanner()->Acquire(device, target, &stop);
        }
        EXPECT_LT(clock.elapsed(), scantest::TestLimits().SilenceMs);
        if (stopAfterMs < 0) {
            ASSERT_EQ(outcome.Status, ScanStatus::Done) << outcome.Detail.toStdString();
            EXPECT_EQ(QImage(target).size(), QSize(64, 128));
            ASSERT_TRUE(QFile::remove(target));
        } else {
            ASSERT_EQ(outcome.Status, ScanStatus::Cancelled) << outcome.Detail.toStdString();
            EXPECT_EQ(outcome.Detail, platform::scanhelper::kStopped);
        }
        EXPECT_EQ(scantest::Leftovers(out), QStringList());
    }
}

// The scan reads for about 0.26 s once the helper is up.
INSTANTIATE_TEST_SUITE_P(StopAfterMs, ReaderCancelledAsynchronously, ::testing::Values(-1, 60, 150),
                         [](const auto &info) {
                             return info.param < 0 ? std::string("Never") : "Ms" + std::to_string(info.param);
                         });

TEST_F(HelperProcess, StopBeforeTheSearchOrTheScanStartsEndsAtOnce) {
    scantest::UseSaneTestBackend();
    const std::atomic_bool stop{true};
    const auto scanner = scantest::HelperScanner();
    EXPECT_EQ(scanner->ListDevices(&stop).Status, ScanStatus::Cancelled);
    EXPECT_EQ(Scan(*scanner, &stop).Status, ScanStatus::Cancelled);
    EXPECT_LT(elapsedMs, scantest::TestLimits().StopMs + 1500);
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
}

TEST_F(HelperProcess, RealHelperKilledMidScanFailsAndLeavesNoPartialFile) {
    scantest::UseSaneTestBackend(kSlowScan);
    std::thread killer([] {
        for (int i = 0; i < 500; ++i) {
            const QList<pid_t> children = HelperChildren();
            if (!children.isEmpty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                for (pid_t pid : children)
                    kill(pid, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const platform::ScanOutcome outcome = Scan(*scantest::HelperScanner());
    killer.join();
    EXPECT_EQ(outcome.Status, ScanStatus::Failed);
    EXPECT_LT(elapsedMs, scantest::TestLimits().SilenceMs); // seen at once, not waited out
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
}

// A helper that finds one device and then hangs, deaf to the request to stop.
const QByteArray kSearchThatHangs = "printf 'device\\ttest:0\\tNoname\\tslow\\tvirtual device\\n'\n"
                                    "trap '' TERM\nexec sleep 30";

// A work folder left by a program that crashed mid-scan goes at a later scan once it is a day
// old; a younger one may belong to a scan still running and stays.
TEST_F(HelperProcess, ScanRemovesWorkFoldersAbandonedADayAgo) {
    const QString abandoned = out + ".vellumo-scan-Ab1234";
    const QString recent = out + ".vellumo-scan-Cd5678";
    for (const QString &folder : {abandoned, recent}) {
        QDir().mkpath(folder);
        QFile part(folder + "/scan.png");
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("half a picture");
    }
    const timespec twoDaysAgo{time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {twoDaysAgo, twoDaysAgo};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(abandoned).constData(), times, 0), 0);

    const auto scanner =
        scantest::HelperScanner(scantest::FakeHelper(dir, "helper", "printf 'outcome\\tfailed\\n'"));
    Scan(*scanner);
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(recent + "/scan.png"));
}

TEST_F(HelperProcess, StopDuringTheSearchEndsEvenAHelperThatIgnoresIt) {
    const auto scanner = scantest::HelperScanner(scantest::FakeHelper(dir, "hangs", kSearchThatHangs));
    std::atomic_bool stop{false};
    QElapsedTimer clock;
    clock.start();
    platform::DeviceSearch search;
    {
        StopAfter stopper(stop, 200);
        search = scanner->ListDevices(&stop);
    }
    EXPECT_EQ(search.Status, ScanStatus::Cancelled);
    EXPECT_FALSE(search.TimedOut);
    EXPECT_LT(clock.elapsed(), 200 + scantest::TestLimits().StopMs + 1500);
    // What it found before the stop stays.
    ASSERT_EQ(search.Devices.size(), 1);
    EXPECT_EQ(search.Devices[0].Id, "test:0");
}

TEST_F(HelperProcess, SearchPastItsTimeLimitKeepsWhatItFound) {
    platform::ScanTimeLimits limits = scantest::TestLimits();
    limits.SearchMs = 500;
    const auto scanner =
        scantest::HelperScanner(scantest::FakeHelper(dir, "hangs", kSearchThatHangs), limits);
    QElapsedTimer clock;
    clock.start();
    const platform::DeviceSearch search = scanner->ListDevices(nullptr);
    EXPECT_LT(clock.elapsed(), limits.SearchMs + limits.StopMs + 1500);
    EXPECT_EQ(search.Status, ScanStatus::Failed);
    EXPECT_TRUE(search.TimedOut);
    ASSERT_EQ(search.Devices.size(), 1);
    EXPECT_EQ(search.Devices[0].Id, "test:0");
    EXPECT_EQ(search.Devices[0].Model, "slow");
}

struct MisbehaviourCase {
    const char *name;
    QByteArray script;
};

void PrintTo(const MisbehaviourCase &c, std::ostream *os) {
    *os << c.name;
}

class MisbehavingHelper : public HelperProcess, public ::testing::WithParamInterface<MisbehaviourCase> {};

// Each fails the scan, within the time limits, without a file left behind.
TEST_P(MisbehavingHelper, FailsTheScanInTimeAndLeavesNothing) {
    platform::ScanTimeLimits limits = scantest::TestLimits();
    limits.SilenceMs = 500;
    const auto scanner =
        scantest::HelperScanner(scantest::FakeHelper(dir, "helper", GetParam().script), limits);
    const platform::ScanOutcome outcome = Scan(*scanner);
    EXPECT_EQ(outcome.Status, ScanStatus::Failed) << outcome.Detail.toStdString();
    EXPECT_LT(elapsedMs, limits.SilenceMs + limits.StopMs + 1500);
    EXPECT_EQ(scantest::Leftovers(out), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, MisbehavingHelper,
    ::testing::Values(
        MisbehaviourCase{"WritesGarbage", "printf 'progress\\t10\\n\\001\\002 not a line\\n'"},
        MisbehaviourCase{"KilledWhileWriting", "printf 'progress\\t10\\n'; printf 'half a picture' > \"$5\"\n"
                                               "kill -9 $$"},
        MisbehaviourCase{"EndsWithoutAnOutcome", "printf 'progress\\t40\\n'; exit 3"},
        MisbehaviourCase{"DoneWithoutAPicture", "printf 'outcome\\tdone\\n'"},
        MisbehaviourCase{"UnknownOutcome", "printf 'half a picture' > \"$5\"; printf 'outcome\\tmaybe\\n'"},
        MisbehaviourCase{"EndlessLine", "head -c 100000 /dev/zero | tr '\\000' x"},
        MisbehaviourCase{"SilentAndDeafToStop",
                         "printf 'half a picture' > \"$5\"; trap '' TERM; exec sleep 30"},
        MisbehaviourCase{"DeviceLineInAScan", "printf 'device\\ttest:0\\ta\\tb\\tc\\n'; exec sleep 30"}),
    [](const auto &info) { return std::string(info.param.name); });
