/*
 * Builds the about box: a white panel with a picture drawn in code beside a rich-text description,
 * and a right-aligned close button below. Three static helpers produce the link address, the
 * description markup and the picture, so the constructor only assembles widgets around their
 * results. The dialog keeps a fixed size, and both the button and Esc end it with accept.
 */
#include "app/about/FormOProgramie.h"

#include "lang/ProductAddress.h"
#include "platform/FormAccess.h"
#include "platform/ProgramGlobals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QString TFormOProgramie::PublisherUrl() {
    // A translation file may give another address; a build without one shows no link.
    return TranslatedProductAddress();
}

QString TFormOProgramie::DescriptionHtml(const QString &version, const QString &url) {
    // The version is HTML-escaped before it goes into the markup, so characters such as < show as
    // text.
    QString html = QString::fromUtf8("<p><b>Vellumo</b> %1</p>"
                                     "<p>Program zamienia zbiór zdjęć w album PDF: dodaj zdjęcia, nadaj im "
                                     "tytuły i opisy, ułóż je w kolejności, a Vellumo utworzy gotowy album "
                                     "ze stroną tytułową, który możesz zabezpieczyć hasłem i wysłać "
                                     "pocztą e-mail.</p>")
                       .arg(version.toHtmlEscaped());
    // The url fills both the href and the visible text, escaped once for both.
    if (!url.isEmpty())
        html += QString::fromUtf8("<p>Strona programu: <a href=\"%1\">%1</a></p>").arg(url.toHtmlEscaped());
    return html;
}

QPixmap TFormOProgramie::ProgramPicture(const QSize &size) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // Three photos fanned out over an open album.
    const QColor fills[] = {QColor(84, 151, 241), QColor(241, 176, 84), QColor(96, 180, 120)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Each photo is centred at 30%, 50% and 70% of the width and 45% of the height, and turned
        // by -12, 0 and 12 degrees. For the 383 by 221 label the centres fall near x 115, 192 and
        // 268.
        p.translate(w * (0.30 + 0.2 * i), h * 0.45);
        p.rotate(-12 + 12 * i);
        // The rectangle is 32% of the width by 50% of the height around the translated origin,
        // which is 122.56 by 110.5 pixels at 383 by 221.
        QRectF r(-w * 0.16, -h * 0.28, w * 0.32, h * 0.5);
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, fills[i].lighter(130));
        g.setColorAt(1, fills[i].darker(120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // The gradient fills an inset of 6 pixels on three sides and 18 at the bottom, leaving a
        // white frame with a wider lower margin.
        p.drawRect(r.adjusted(6, 6, -6, -18));
        p.restore();
    }
    QFont f(QStringLiteral("Times New Roman"));
    // The text height is 14% of the picture's height with a floor of 10 pixels. A height of 221
    // gives 30 (30.94 truncated), and heights of 71 or less fall back to the floor.
    f.setPixelSize(qMax(10, int(h * 0.14)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(0, h * 0.78, w, h * 0.2), Qt::AlignCenter, QStringLiteral("Vellumo"));
    return pm;
}

TFormOProgramie::TFormOProgramie(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOProgramie"));
    setWindowTitle(QStringLiteral("O programie"));
    setFixedSize(776, 318);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);

    ImageLogo = new QLabel(panel);
    ImageLogo->setObjectName(QStringLiteral("Image1"));
    ImageLogo->setFixedSize(383, 221);
    // The pixmap is drawn at the label's fixed size and is not scaled, so setFixedSize must come
    // before this call.
    ImageLogo->setPixmap(ProgramPicture(ImageLogo->size()));
    ImageLogo->setScaledContents(false);
    ImageLogo->setAccessibleName(QStringLiteral("Logo programu Vellumo"));
    ImageLogo->setAccessibleDescription(QString::fromUtf8("Trzy zdjęcia nad otwartym albumem"));

    HTMLabel1 = new QLabel(panel);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSize(9);
    HTMLabel1->setFont(verdana);
    HTMLabel1->setWordWrap(true);
    HTMLabel1->setTextFormat(Qt::RichText);
    HTMLabel1->setOpenExternalLinks(true);
    const QString url = PublisherUrl();
    // An empty program version is replaced by a fixed fallback string, so the description never
    // shows a blank version.
    const QString version = G().ProgramVersion.isEmpty() ? QStringLiteral("1.1.3.0") : G().ProgramVersion;
    HTMLabel1->setText(DescriptionHtml(version, url));

    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(ImageLogo, 0, Qt::AlignTop);
    panelLayout->addWidget(HTMLabel1, 1);

    Button1 = new QPushButton(QStringLiteral("Zamknij"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(panel, 1);
    layout->addLayout(bar);
    bar->setContentsMargins(8, 0, 8, 0);
    platform::PrepareDialog(this, Button1);
}

// Routing Esc through the button makes the result Accepted, whereas QDialog's own Esc handling
// would reject.
void TFormOProgramie::keyPressEvent(QKeyEvent *event) {
    // Esc presses "Zamknij" (the dialog closes with OK).
    if (event->key() == Qt::Key_Escape) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
