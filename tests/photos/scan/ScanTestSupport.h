#pragma once
// SANE pointed at its "test" backend through a private configuration folder, and the program's
// folders pointed at the test's own.
#include "platform/ProgramGlobals.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>

namespace scantest {

// Writes dll.conf (only "test") and test.conf and points SANE_CONFIG_DIR at their folder. libsane
// remembers the configuration folder for the whole process, so every call rewrites the same one.
// Each extra line replaces the default line of the same option (the backend takes the first).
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
    QString dir;
};

inline QByteArray FormatOf(const QString &path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

} // namespace scantest
