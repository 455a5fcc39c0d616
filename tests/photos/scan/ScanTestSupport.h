#pragma once
// SANE pointed at its "test" backend through a private configuration folder, the program's
// folders pointed at the test's own, and the scanner helper with time limits fit for tests.
#include "platform/ProgramGlobals.h"
#include "platform/scanner/ChildProcessScanner.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace scantest {

// Writes dll.conf (only "test") and test.conf and points SANE_CONFIG_DIR at their folder; the
// scanner helper started next reads them. Each extra line replaces the default line of the same
// option (the backend takes the first).
inline QString UseSaneTestBackend(const QStringList &extraLines = {}, bool withBackend = true) {
    const QString dir = testsupport::TestHome() + "/sane/";
    QDir().mkpath(dir);
    QFile dll(dir + "dll.conf");
    dll.open(QIODevice::WriteOnly);
    dll.write(withBackend ? "test\n" : "");
    dll.close();
    QStringList lines{"number_of_devices 2",
                      "mode Gray",
                      "depth 8",
                      "resolution 50.0",
                      "test-picture \"Color pattern\"",
                      "tl_x 0.0",
                      "tl_y 0.0",
                      "br_x 80.0",
                      "br_y 100.0"};
    for (const QString &extra : extraLines) {
        const QString key = extra.section(' ', 0, 0);
        lines.removeIf([&key](const QString &l) { return l.section(' ', 0, 0) == key; });
        lines << extra;
    }
    QFile conf(dir + "test.conf");
    conf.open(QIODevice::WriteOnly);
    conf.write((lines.join('\n') + '\n').toUtf8());
    conf.close();
    qputenv("SANE_CONFIG_DIR", dir.toLocal8Bit());
    return dir;
}

// No scanner at all: SANE without any backend. (The test backend itself cannot be set to zero
// devices: it crashes.)
inline QString UseSaneWithoutScanners() {
    return UseSaneTestBackend({}, false);
}

// 80 x 100 mm at 50 dpi.
constexpr int kWidth50 = 157;
constexpr int kHeight50 = 196;

// Limits that end a hanging helper long before the test's own time limit.
inline platform::ScanTimeLimits TestLimits() {
    platform::ScanTimeLimits limits;
    limits.SearchMs = 5000;
    limits.SilenceMs = 5000;
    limits.StopMs = 2000;
    return limits;
}
// The longest any one search or scan may take under TestLimits(): a limit, the stop, the kill.
constexpr qint64 kPerScanMs = 5000 + 2000 + 1500;

// The real helper (beside the test program) or another program, under TestLimits().
inline std::unique_ptr<platform::ChildProcessScanner>
HelperScanner(const QString &program = platform::ChildProcessScanner::DefaultProgram(),
              const platform::ScanTimeLimits &limits = TestLimits()) {
    return std::make_unique<platform::ChildProcessScanner>(program, limits);
}

// The real helper, keeping the Detail of every search or scan that ended stopped (Cancelled):
// kStopped when the helper stopped as asked and exited, empty when the stop came before a helper
// was started, else how the helper ended (killed, or ended by the signal).
class StopRecorder : public platform::Scanner {
public:
    platform::DeviceSearch ListDevices(const std::atomic_bool *stop) override {
        platform::DeviceSearch search = m_helper->ListDevices(stop);
        Keep(search.Status, search.Detail);
        return search;
    }
    platform::ScanOutcome Acquire(const platform::ScanParameters &parameters, const QString &targetFile,
                                  const std::atomic_bool *stop,
                                  const platform::ScanProgress &progress) override {
        platform::ScanOutcome outcome = m_helper->Acquire(parameters, targetFile, stop, progress);
        Keep(outcome.Status, outcome.Detail);
        return outcome;
    }
    QStringList Stopped() const {
        const std::lock_guard lock(m_lock);
        return m_stopped;
    }

private:
    void Keep(platform::ScanStatus status, const QString &detail) {
        const std::lock_guard lock(m_lock);
        if (status == platform::ScanStatus::Cancelled)
            m_stopped << detail;
    }
    std::unique_ptr<platform::Scanner> m_helper = HelperScanner();
    mutable std::mutex m_lock;
    QStringList m_stopped;
};

// A stand-in for the helper: a shell script with this body ($1 is "list" or "scan", $5 the file
// of a scan).
inline QString FakeHelper(const QString &folder, const QString &name, const QByteArray &body) {
    const QString path = folder + name;
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Everything in the folder, hidden entries too.
inline QStringList Leftovers(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::TestDir();
        G().TempFolder = dir + "temp/";
        G().DocumentsFolder = dir + "docs/";
        QDir().mkpath(G().TempFolder);
        QDir().mkpath(G().DocumentsFolder);
    }
    QStringList TempFiles() const { return QDir(G().TempFolder).entryList(QDir::Files, QDir::Name); }
    // The installed scanner is the real helper under TestLimits() during each test.
    void TearDown() override { platform::Scanner::Install(std::move(m_previous)); }
    std::unique_ptr<platform::Scanner> m_previous = platform::Scanner::Install(HelperScanner());
    QString dir;
};

inline QByteArray FormatOf(const QString &path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

} // namespace scantest
