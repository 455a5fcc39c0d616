/*
 * Shared test helpers, all working under HOME, which the test main points at a temporary folder.
 * They run external tools, check PDFs with qpdf and pdftotext, and copy files aside as artifacts.
 * They also send key clicks, limit file sizes, make per-test folders and generate images.
 * UsePrivateFonts runs before the application is made, since it steers fontconfig through
 * FONTCONFIG_FILE in the environment.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <utility>

namespace testsupport {

// A program that does not start within 10 seconds gives a default ToolResult. Standard input is
// closed so that a tool reading it sees end of file. A crash gives exit code -1.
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

// The user password is passed only when given. The text goes to standard output ("-") as UTF-8 and
// is read back from there.
QString PdfText(const QString &pdfPath, const QString &password) {
    QStringList args;
    if (!password.isEmpty())
        args << "-upw" << password;
    args << "-enc" << "UTF-8" << pdfPath << "-";
    return QString::fromUtf8(RunTool("pdftotext", args).out);
}

// Acts only when VELLUMO_TEST_ARTIFACTS is set and the file exists. The copy goes to a folder
// named Suite.Test, with slashes from parameterised names replaced, or to "global" outside a test.
// An earlier copy is removed first, since QFile::copy does not overwrite.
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

// After the click, a key release with no modifiers is sent to the widget. If the click deleted the
// widget, which the QPointer detects, it goes to the focus widget instead. Being spontaneous, the
// event makes Qt take the modifier state from it, so modifiers used by the click are not left held
// for later events.
void KeyClickWithModifiers(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QPointer<QWidget> target(widget);
    QTest::keyClick(widget, key, modifiers);
    QWidget *receiver = target ? target.data() : QApplication::focusWidget();
    if (!receiver)
        return;
    QKeyEvent letGo(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&letGo);
    qApp->notify(receiver, &letGo); // as QTest sends: spontaneous, so the state is taken from it
}

// Lowers the soft file-size limit and keeps the hard one. SIGXFSZ is ignored, so a write past the
// limit fails with an error instead of ending the process. The destructor restores both the limit
// and the handler.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{bytes, m_old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

QString TestHome() { return qEnvironmentVariable("HOME"); }

QString PrivateFontsFolder() { return TestHome() + "/fonts"; }

bool UsePrivateFonts(const QString &home) {
    // Folders that only the font packages of scripts/deps.sh fill.
    static const char *const kFontFolders[] = {"/usr/share/fonts/truetype/liberation2",
                                               "/usr/share/fonts/truetype/dejavu"};
    // fontconfig's own rules (generic families, metric aliases, Latin classes) and those of the
    // DejaVu package; the rules that other font packages bring are left out with their fonts.
    static const char *const kRules[] = {
        "/usr/share/fontconfig/conf.avail/30-metric-aliases.conf",
        "/usr/share/fontconfig/conf.avail/40-nonlatin.conf",
        "/usr/share/fontconfig/conf.avail/45-generic.conf",
        "/usr/share/fontconfig/conf.avail/45-latin.conf",
        "/usr/share/fontconfig/conf.avail/48-spacing.conf",
        "/usr/share/fontconfig/conf.avail/49-sansserif.conf",
        "/etc/fonts/conf.avail/57-dejavu-sans.conf",
        "/etc/fonts/conf.avail/57-dejavu-sans-mono.conf",
        "/etc/fonts/conf.avail/57-dejavu-serif.conf",
        "/usr/share/fontconfig/conf.avail/60-generic.conf",
        "/usr/share/fontconfig/conf.avail/60-latin.conf",
        "/usr/share/fontconfig/conf.avail/65-nonlatin.conf",
        "/usr/share/fontconfig/conf.avail/69-unifont.conf",
        "/usr/share/fontconfig/conf.avail/90-synthetic.conf",
    };
    const QString fonts = home + "/fonts";
    if (!QDir().mkpath(fonts))
        return false;
    for (const char *folder : kFontFolders) {
        const QDir dir(QString::fromLatin1(folder));
        if (!dir.exists())
            return false;
        for (const QString &name : dir.entryList({"*.ttf"}, QDir::Files))
            if (!QFile::link(dir.filePath(name), fonts + '/' + name))
                return false;
    }
    QString conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                   "<fontconfig>\n";
    conf += "  <dir>" + fonts.toHtmlEscaped() + "</dir>\n";
    conf += "  <cachedir>" + (home + "/.cache/fontconfig").toHtmlEscaped() + "</cachedir>\n";
    // The old spellings of the generic families, as the system's fonts.conf accepts them.
    static const std::pair<const char *, const char *> kSpellings[] = {
        {"mono", "monospace"}, {"sans serif", "sans-serif"}, {"sans", "sans-serif"}};
    // Each match rewrites an old generic spelling to fontconfig's own, so a request for "sans"
    // asks for sans-serif.
    for (const auto &[from, to] : kSpellings)
        conf += QString("  <match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>%1</string></test>"
                        "<edit name=\"family\" mode=\"assign\" binding=\"same\"><string>%2</string></edit></match>\n")
                    .arg(from, to);
    // With ignore_missing, a system lacking one of the rule files still loads the others.
    for (const char *rules : kRules)
        conf += QString("  <include ignore_missing=\"yes\">%1</include>\n").arg(rules);
    conf += "</fontconfig>\n";
    QFile file(home + "/fonts.conf");
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0 || !file.flush())
        return false;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    // Clearing these keeps them from changing where fontconfig looks for the file and its
    // includes.
    qunsetenv("FONTCONFIG_PATH");
    qunsetenv("FONTCONFIG_SYSROOT");
    return true;
}

QString TestDir() {
    // Each call makes a fresh folder named by 12 hex digits of a random UUID, so tests share no
    // files. The trailing slash lets callers append a file name.
    QString d = TestHome() + "/t-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(d);
    return d + '/';
}

// Drawn in RGB32: red rises across, green rises down, and blue alternates 60 and 200 in 8-pixel
// squares. Two white diagonals are width/50 pixels wide, at least 1. max(1, n - 1) keeps a
// one-pixel side from dividing by zero; at width 100, x = 99 gives red 255.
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

// Creates the parent folder, saves a test image as JPEG at the given quality, and returns the same
// path.
QString MakeTestJpeg(const QString &path, int width, int height, int quality) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    MakeTestImage(width, height).save(path, "JPG", quality);
    return path;
}

} // namespace testsupport
