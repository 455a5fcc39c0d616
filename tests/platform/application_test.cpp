/*
 * Checks that the running application, cast to platform::Application, installs Qt's Polish
 * translations. After that, QDialogButtonBox's standard buttons read in Polish.
 */
#include "platform/Application.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

// Standard buttons of Qt's dialogs read in Polish once the translation is installed.
TEST(Application, QtStandardButtonsInPolish) {
    auto *app = static_cast<platform::Application *>(QCoreApplication::instance());
    ASSERT_TRUE(app->InstallPolishQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    // Removing '&' drops the mnemonic marker, which the translation may place anywhere in the
    // text.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QString("Tak"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), QString("Nie"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QString("Anuluj"));
}
