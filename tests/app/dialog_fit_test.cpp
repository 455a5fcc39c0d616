// Every dialog in each of its modes fits a 1280 × 800 screen with all its controls in view, also
// when shown again after a smaller mode of itself: run by ctest on such a screen at 100 %, at a
// scale factor of 1.5 and at 144 dpi text.
#include "tests/app/DialogWalk.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using walk::Describe;

class DialogFitTest : public ::testing::Test, protected ProgramDialogs {
protected:
    void SetUp() override {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        if (pixels != QSize(1280, 800))
            GTEST_SKIP() << "runs on a 1280 x 800 screen (ctest: test_app_screen_*)";
        Build();
    }
    void TearDown() override { TearDownDialogs(); }
};

TEST_F(DialogFitTest, EveryDialogFitsTheScreenWithEveryControlInView) {
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    for (const Case &c : Cases()) {
        ShowAndCheck(c, [&](QDialog *d) {
            // The size the dialog asks for, and the size it has, fit the screen with a frame.
            const QSize frame(8, 36);
            EXPECT_LE(d->sizeHint().width() + frame.width(), available.width()) << d->sizeHint().width();
            EXPECT_LE(d->sizeHint().height() + frame.height(), available.height()) << d->sizeHint().height();
            EXPECT_LE(d->minimumSizeHint().height() + frame.height(), available.height());
            EXPECT_TRUE(available.contains(d->frameGeometry()))
                << "frame " << d->frameGeometry().width() << "x" << d->frameGeometry().height() << " at "
                << d->frameGeometry().x() << "," << d->frameGeometry().y() << " on "
                << available.width() << "x" << available.height();
            for (QWidget *w : d->findChildren<QWidget *>()) {
                if (!w->isVisible() || w->window() != d)
                    continue;
                const QRect place(w->mapTo(d, QPoint(0, 0)), w->size());
                EXPECT_TRUE(d->rect().contains(place)) << "cut off: " << Describe(w).toStdString();
                // Controls at least as large as they need to show their captions.
                if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                    qobject_cast<QTabBar *>(w)) {
                    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "squeezed: " << Describe(w).toStdString();
                    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "squeezed: " << Describe(w).toStdString();
                }
                // A wrapped text has the height it needs.
                if (auto *label = qobject_cast<QLabel *>(w); label && label->wordWrap())
                    EXPECT_LE(label->heightForWidth(label->contentsRect().width()),
                              label->contentsRect().height())
                        << "text cut: " << Describe(w).toStdString();
                // Every tab in full, no scroll arrows.
                if (auto *bar = qobject_cast<QTabBar *>(w))
                    for (int i = 0; i < bar->count(); ++i)
                        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)))
                            << "tab cut: " << bar->tabText(i).toStdString();
                // A folder or a name is read whole.
                if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->echoMode() == QLineEdit::Normal)
                    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 8, edit->width())
                        << "shows a part of its text: " << Describe(w).toStdString() << " "
                        << edit->text().toStdString();
            }
        });
    }
}

} // namespace
