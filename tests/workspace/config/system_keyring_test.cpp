/*
 * Tests platform::Keyring against a real secret service on D-Bus. The first case runs only in a
 * private session the test script sets up: it stores and reads a secret directly and through
 * ConfigReadWrite, then removes it. The second case runs only without a D-Bus session and checks
 * that each call fails quickly with Unavailable and leaves its output alone.
 */
#include "platform/Keyring.h"

#include "ConfigTestSupport.h"
#include "TestSupport.h"
#include "platform/Clock.h"
#include "workspace/config/ConfigFile.h"

#include <gtest/gtest.h>

namespace {

using Status = platform::SecretStore::Status;

// Only inside the private session of run_with_keyring.sh: never the keyring of a real user.
bool privateKeyringSession() {
    // Both checks are needed: the variable opts in, and the bus address shows a session is there.
    return qEnvironmentVariable("VELLUMO_KEYRING_TEST") == "1" &&
           !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

TEST(SystemKeyring, SmtpPasswordRoundTrip) {
    if (!privateKeyringSession())
        GTEST_SKIP() << "needs the private D-Bus session of run_with_keyring.sh";
    platform::Keyring keyring(QStringLiteral("qorvix/Vellumo-test"), 30000);
    // Non-ASCII letters, spaces, an equals sign and quotes check that the secret is kept as it is.
    const QString secret = QString::fromUtf8("zażółć gęślą jaźń = \"hasło\"");
    ASSERT_EQ(keyring.Write(kSmtpPasswordSecret, secret), Status::Ok);
    QString read;
    ASSERT_EQ(keyring.Read(kSmtpPasswordSecret, read), Status::Ok);
    EXPECT_EQ(read, secret);

    // Through the configuration file: the file stays without it, the next run gets it back.
    ProgramState state;
    ProgramGlobals &g = state.globals;
    g.ConfigFile = testsupport::TestDir() + "config.ini";
    WorkspaceSettings settings;
    // The first read fills the defaults before the password fields are set.
    ConfigReadWrite(true, g, settings, keyring);
    g.gSMTPZapiszHaslo = true;
    g.SMTPPass = "inne haslo";
    ASSERT_TRUE(ConfigReadWrite(false, g, settings, keyring));
    // The password reaches the keyring only, never the file.
    EXPECT_FALSE(ReadFileBytes(g.ConfigFile).contains("inne"));
    ProgramGlobals next;
    next.ConfigFile = g.ConfigFile;
    WorkspaceSettings s2;
    ConfigReadWrite(true, next, s2, keyring);
    EXPECT_EQ(next.SMTPPass, "inne haslo");

    ASSERT_EQ(keyring.Remove(kSmtpPasswordSecret), Status::Ok);
    EXPECT_EQ(keyring.Read(kSmtpPasswordSecret, read), Status::NotFound);
    EXPECT_EQ(keyring.Remove(kSmtpPasswordSecret), Status::Ok); // nothing to remove
}

TEST(SystemKeyring, NoSessionMeansNoKeyring) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a D-Bus session is running; this case needs none";
    platform::Keyring keyring(QStringLiteral("qorvix/Vellumo-test"), 20000);
    const qint64 start = platform::Clock::TickCount();
    QString read = "unchanged";
    // On failure the output argument keeps its earlier value.
    EXPECT_EQ(keyring.Read(kSmtpPasswordSecret, read), Status::Unavailable);
    EXPECT_EQ(read, "unchanged");
    EXPECT_EQ(keyring.Write(kSmtpPasswordSecret, "x"), Status::Unavailable);
    // Elapsed ticks must stay under 15000, so the failure has to come back promptly.
    EXPECT_LT(platform::Clock::TickCount() - start, 15000); // answered, not timed out
}

} // namespace
