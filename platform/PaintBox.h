#pragma once
// A plain area that its owner paints through OnPaint (the preview of a photo, for example).
#include <QWidget>
#include <functional>

class QPainter;

namespace platform {

class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr) : QWidget(parent) {}
    // Called from paintEvent with a painter on this widget and its client rectangle.
    std::function<void(QPainter &, const QRect &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
