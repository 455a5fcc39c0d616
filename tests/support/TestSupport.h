#pragma once
// Helpers shared by all tests: external checker tools, kept artefacts, generated photos.
#include <QImage>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/resource.h>

class QWidget;

namespace testsupport {

struct ToolResult {
    int exitCode = -1; // -1 when the program could not be started
    QByteArray out;
    QByteArray err;
};

// Runs a program (no shell) and waits for it.
ToolResult RunTool(const QString &program, const QStringList &args, int timeoutMs = 120000);

// `qpdf --check` passes with no warning. Also keeps the file as an artefact.
::testing::AssertionResult QpdfClean(const QString &pdfPath);
// `pdftotext -layout? no: plain` of the file (UTF-8); password optional.
QString PdfText(const QString &pdfPath, const QString &password = {});

// Copies a produced file into $VELLUMO_TEST_ARTIFACTS/<Suite.Test>/ when that variable is set.
void KeepArtifact(const QString &path);

// A fresh folder for the running test (removed with the process's temporary home).
QString TestDir();

// A colourful test picture (gradient with a cross), and the same saved as a JPEG / any format.
QImage MakeTestImage(int width, int height, QImage::Format format = QImage::Format_RGB32);
QString MakeTestJpeg(const QString &path, int width, int height, int quality = 90);

// QTest::keyClick with modifiers, then the modifiers let go. QTest's release of the last modifier
// key still carries that modifier, and QApplication keeps it as the keyboard state (Ctrl held for
// every later test of the process) until the next key event without it.
void KeyClickWithModifiers(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers);

// Makes every write beyond `bytes` fail (EFBIG) for the scope, as a full disk would, in every
// thread of the process and in the programs it starts meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The home folder that the test main set up for this process.
QString TestHome();

// Private fonts: every test process sees the same faces, whatever else the machine has installed.
// The test main calls UsePrivateFonts before anything opens a font (Qt or the font service): it
// links the fonts that scripts/deps.sh installs (fonts-liberation2, fonts-dejavu-core/-extra) into
// <home>/fonts and points FONTCONFIG_FILE at a generated fonts.conf that names only that folder and
// fontconfig's own rules. A test adds fonts of its own with FontService::AddFontFolder (the small
// generated faces: tests/platform/fonts/TestFonts.h). Returns false when the set-up failed (a font
// folder missing: scripts/deps.sh was not run).
bool UsePrivateFonts(const QString &home);
// The folder of the private fonts (links to the installed files).
QString PrivateFontsFolder();

} // namespace testsupport
