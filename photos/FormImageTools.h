#pragma once
#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

// "Zdjęcia - edycja": created at start with the other forms; its own list is never shown. The
// program uses its preview cache (DrawPreviewCached) and LastImageRect.
class TFormImageTools : public QDialog {
    Q_OBJECT
public:
    explicit TFormImageTools(QWidget *parent = nullptr);

    // The preview bitmap and the image path it was rendered from.
    QImage PreviewBitmap;
    QString PreviewPath;
    // The pixel size of the image last rendered through DrawPreviewCached, as (0, 0, width, height).
    QRect LastImageRect;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
