#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QUuid>

namespace testsupport {

ToolResult RunTool(const QString &program, const QStringList &args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    p.waitForFinished(timeoutMs);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

::testing::AssertionResult QpdfClean(const QString &pdfPath) {
    KeepArtifact(pdfPath);
    ToolResult r = RunTool("qpdf", {"--check", pdfPath});
    // qpdf exits 0 when clean, 3 on warnings, 2 on errors.
    if (r.exitCode == 0 && !r.err.contains("WARNING") && !r.out.contains("WARNING"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << pdfPath.toStdString() << " exit " << r.exitCode
                                         << "\n" << r.out.toStdString() << r.err.toStdString();
}

QString PdfText(const QString &pdfPath, const QString &password) {
    QStringList args;
    if (!password.isEmpty())
        args << "-upw" << password;
    args << "-enc" << "UTF-8" << pdfPath << "-";
    return QString::fromUtf8(RunTool("pdftotext", args).out);
}

void KeepArtifact(const QString &path) {
    QString root = qEnvironmentVariable("VELLUMO_TEST_ARTIFACTS");
    if (root.isEmpty() || !QFileInfo::exists(path))
        return;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString sub = info ? QString("%1.%2").arg(info->test_suite_name(), info->name()) : QString("global");
    sub.replace('/', '_');
    QDir dir(root + '/' + sub);
    dir.mkpath(".");
    QString target = dir.filePath(QFileInfo(path).fileName());
    QFile::remove(target);
    QFile::copy(path, target);
}

QString TestHome() { return qEnvironmentVariable("HOME"); }

QString TestDir() {
    QString d = TestHome() + "/t-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(d);
    return d + '/';
}

QImage MakeTestImage(int width, int height, QImage::Format format) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                           ((x / 8 + y / 8) % 2) ? 200 : 60);
    }
    QPainter p(&img);
    p.setPen(QPen(Qt::white, std::max(1, width / 50)));
    p.drawLine(0, 0, width - 1, height - 1);
    p.drawLine(width - 1, 0, 0, height - 1);
    p.end();
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

QString MakeTestJpeg(const QString &path, int width, int height, int quality) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    MakeTestImage(width, height).save(path, "JPG", quality);
    return path;
}

} // namespace testsupport
