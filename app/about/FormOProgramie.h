#pragma once
// The about box: the program's picture, a short description with the publisher's address (when
// the build names one), and "Zamknij".
#include <QDialog>

class QLabel;
class QPushButton;

class TFormOProgramie : public QDialog {
    Q_OBJECT
public:
    explicit TFormOProgramie(QWidget *parent = nullptr);

    QLabel *ImageLogo = nullptr;    // the program's picture
    QLabel *HTMLabel1 = nullptr;    // description and link
    QPushButton *Button1 = nullptr; // "Zamknij"

    // The publisher's web page (language group "APP_URL"); empty when the build names none.
    static QString PublisherUrl();
    // The description beside the picture; a link to url only when there is one.
    static QString DescriptionHtml(const QString &version, const QString &url);
    // The program's picture, drawn at the given size.
    static QPixmap ProgramPicture(const QSize &size);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
