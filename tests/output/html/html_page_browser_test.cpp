// The HTML album page in a real browser (headless Chromium) at a phone's, a small window's and a
// desktop's width: thumbnails with their titles as alternative text, no sideways scrolling, and a
// lightbox whose buttons are named and which takes the focus and gives it back. Skipped where
// Chromium is not installed.
#include "output/html/HtmlAlbumPage.h"
#include "platform/zip/Zip.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Looks up each of the two executable names on the search path in turn and returns the first one
// found; an empty string means neither is installed, and the test then skips instead of failing.
QString Chromium() {
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Runs in the page once everything has loaded and leaves its findings in <pre id="probe">.
const char *const kProbe = R"(<script>
window.addEventListener('load', function () {
  var r = {};
  r.overflow = document.documentElement.scrollWidth - window.innerWidth;
  r.alts = Array.prototype.map.call(document.querySelectorAll('td.TabPicture img'),
    function (i) { return i.getAttribute('alt'); }).join('|');
  var link = document.querySelector('a.grouped_elements_wersja1');
  link.focus();
  link.click();
  var focused = document.activeElement;
  r.focusInLightbox = !!(focused && focused.closest && focused.closest('.vlb-frame[role=dialog]'));
  r.focusedLabel = focused ? (focused.getAttribute('aria-label') || '') : '';
  var buttons = document.querySelectorAll('.vlb-frame button');
  r.labels = Array.prototype.map.call(buttons, function (b) { return b.getAttribute('aria-label'); }).join('|');
  r.buttonsInView = Array.prototype.every.call(buttons, function (b) {
    var q = b.getBoundingClientRect();
    return q.left >= 0 && q.right <= window.innerWidth && q.top >= 0 && q.bottom <= window.innerHeight;
  });
  if (buttons.length) {
    buttons[buttons.length - 1].focus();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true }));
    r.tabWrapsInside = document.activeElement === buttons[0];
  }
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  r.focusBackOnThumbnail = document.activeElement === link;
  var out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = JSON.stringify(r);
  document.body.appendChild(out);
});
</script>
)";

// The parameter is the browser window's width in pixels; the three values come from the
// instantiation at the end.
class HtmlPageInBrowser : public ::testing::TestWithParam<int> {};

TEST_P(HtmlPageInBrowser, ReadableByKeyboardAndScreenReaderAndFitsTheWidth) {
    const QString chromium = Chromium();
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    const int width = GetParam();
    const QString dir = testsupport::TestDir();
    const QString files = dir + "album_files/";
    // The photos, the unpacked archive and the page's folder name all point to this one folder, so
    // it must exist before any JPEG is written into it.
    QDir().mkpath(files);
    html::AlbumPageTexts texts;
    texts.albumName = QStringLiteral("Wakacje");
    texts.folderName = QStringLiteral("album_files");
    texts.description = QStringLiteral("Lato nad jeziorem");
    texts.author = QStringLiteral("Ala");
    texts.columns = 4;
    QStringList titles;
    // Each of the six titles holds quotes, angle brackets and non-ASCII letters. getAttribute in
    // the browser returns the decoded text, so the alt check below only matches if the page
    // escaped every title correctly and the markup did not break around it.
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("zdjecie%1.jpg").arg(i);
        testsupport::MakeTestJpeg(files + name, 400, 300);
        titles << QStringLiteral("Zdjęcie \"%1\" <nad wodą>").arg(i);
        texts.photos.push_back({name, titles.back()});
    }
    // Unpacks the bundled lightbox archive into the same folder as the photos, so that the page
    // opened from disk can load its scripts and styles from there.
    platform::ExtractZip(QStringLiteral(VELLUMO_SOURCE_DIR "/resources/fancybox.zip"), files);
    QFile page(dir + "album.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The probe is appended after the page's own bytes, so it runs inside the page. Its load
    // handler fires only after the images and the lightbox scripts have loaded.
    page.write(html::AlbumPageFileBytes(html::BuildAlbumPage(texts)) + kProbe);
    page.close();

    // A fresh profile folder per run keeps the browser from reusing another run's state. The
    // folder is removed when this object leaves scope.
    QTemporaryDir profile;
    QProcess browser;
    // --virtual-time-budget lets up to 5 s of page time pass, enough for the load handler to run,
    // before --dump-dom prints the serialised DOM to standard output and the browser exits. The
    // window height stays at 800 for every width.
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + profile.path(), QStringLiteral("--window-size=%1,800").arg(width),
                             "--virtual-time-budget=5000", "--dump-dom",
                             QUrl::fromLocalFile(dir + "album.html").toString()});
    ASSERT_TRUE(browser.waitForStarted(10000));
    // On a timeout the process is killed and then waited for, so that no browser is left running
    // after the failure is reported.
    if (!browser.waitForFinished(45000)) {
        browser.kill();
        browser.waitForFinished(5000);
        FAIL() << "chromium did not finish";
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    const QRegularExpressionMatch probe =
        QRegularExpression(QStringLiteral("<pre id=\"probe\">(.*?)</pre>")).match(dom);
    ASSERT_TRUE(probe.hasMatch()) << browser.readAllStandardError().right(2000).toStdString();
    QString json = probe.captured(1);
    // --dump-dom escapes <, > and & in text, so they are turned back before parsing the JSON.
    // &amp; is replaced last, so a literal "&lt;" in the JSON, dumped as "&amp;lt;", comes back as
    // "&lt;" and not as "<".
    json.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    const QJsonObject r = QJsonDocument::fromJson(json.toUtf8()).object();
    // Text that does not parse as JSON gives an empty object, so this catches both a garbled probe
    // and an empty one.
    ASSERT_FALSE(r.isEmpty()) << json.toStdString();

    // overflow is scrollWidth minus innerWidth. At 400 px, content 412 px wide gives 12 and fails;
    // 0 or less means no sideways scrolling.
    EXPECT_LE(r["overflow"].toInt(), 0) << "the page scrolls sideways at " << width << " px";
    EXPECT_EQ(r["alts"].toString().toStdString(), titles.join('|').toStdString());
    EXPECT_TRUE(r["focusInLightbox"].toBool());
    // The first focus inside the opened lightbox must land on the close button, which is
    // identified by its label.
    EXPECT_EQ(r["focusedLabel"].toString().toStdString(), "Zamknij");
    EXPECT_EQ(r["labels"].toString().toStdString(), "Poprzednie zdjęcie|Następne zdjęcie|Zamknij");
    EXPECT_TRUE(r["buttonsInView"].toBool());
    // Tab from the last button must wrap to the first, so keyboard focus stays trapped inside the
    // dialog.
    EXPECT_TRUE(r["tabWrapsInside"].toBool());
    // Escape must close the lightbox and return focus to the thumbnail link that opened it.
    EXPECT_TRUE(r["focusBackOnThumbnail"].toBool());
}

INSTANTIATE_TEST_SUITE_P(Widths, HtmlPageInBrowser, ::testing::Values(400, 800, 1280));

} // namespace
