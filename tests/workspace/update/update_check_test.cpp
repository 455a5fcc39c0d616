/*
 * Tests the update checker: reply parsing, day numbering, HTTP queries against a local Python
 * reply server started once for the suite, and the check schedule. The schedule is stored as a day
 * number under Aktualizacja/Sprawdz in config.ini. The clock is pinned, so Today() and offsets
 * from it are exact. UpdateChecker takes a config path, the version, a server base and a fetch
 * function. Tests pass either HttpFetch or a lambda that counts queries.
 */
#include "workspace/update/UpdateCheck.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ProductInfo.h"
#include "platform/http/HttpGet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kVersion = QStringLiteral("1.1.3.0");
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// The pinned instant's day number. Stored days are compared as Today() plus an offset.
int Today() {
    return update::DayNumber(kNow.date());
}

// The local reply server (reply_server.py), started once for the suite, on 127.0.0.1 only.
class ReplyServer {
public:
    // The server prints its port as the first line of output. If it fails to start or print within
    // 10 seconds each, the port stays 0 and SetUp fails the test.
    ReplyServer() {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(VELLUMO_TEST_DATA "/reply_server.py")});
        m_process.start();
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~ReplyServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    // The variant is a path segment that selects how the reply server answers.
    QString base(const char *variant) const {
        return QStringLiteral("http://127.0.0.1:%1/%2/").arg(m_port).arg(QString::fromLatin1(variant));
    }

private:
    QProcess m_process;
    int m_port = 0;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // One server process serves every test in the suite.
    static void SetUpTestSuite() { server = std::make_unique<ReplyServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        ASSERT_GT(server->port(), 0) << "reply server did not start";
        config = testsupport::TestDir() + "config.ini";
        // Each test starts with a config that has no stored day.
        writeDay(std::nullopt);
    }

    void writeDay(std::optional<int> day) {
        platform::IniFile ini(config);
        ini.WriteString("Ustawienia", "Folder", "/x/");
        if (day)
            ini.WriteInteger("Aktualizacja", "Sprawdz", *day);
        else
            ini.DeleteKey("Aktualizacja", "Sprawdz");
        ASSERT_TRUE(ini.Save());
    }
    // -1 means no stored day.
    int storedDay() const { return platform::IniFile(config).ReadInteger("Aktualizacja", "Sprawdz", -1); }

    update::UpdateChecker overHttp(const char *variant, int timeoutMs = 5000) {
        return update::UpdateChecker(config, kVersion, server->base(variant), update::HttpFetch(timeoutMs));
    }

    static std::unique_ptr<ReplyServer> server;
    platform::PinnedClock clock{kNow};
    QString config;
};
std::unique_ptr<ReplyServer> UpdateCheckTest::server;

// Only an exact, case-sensitive "OK:" at the very start, followed by some text, names a version. A
// trailing newline is kept. A 150-character version is cut to 100.
TEST(UpdateReply, OnlyOkColonWithTextNamesAVersion) {
    struct Case {
        QByteArray body;
        std::optional<QString> version;
    } cases[] = {
        {"OK:1.2.0.0", QStringLiteral("1.2.0.0")},
        {"OK:1.2.0.0\n", QStringLiteral("1.2.0.0\n")},
        {"OK:", std::nullopt},
        {"OK", std::nullopt},
        {"", std::nullopt},
        {"ok:1.2.0.0", std::nullopt},
        {" OK:1.2.0.0", std::nullopt},
        {"OK:" + QByteArray(150, '7'), QString(100, '7')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(update::ParseReply(c.body), c.version) << c.body.left(20).constData();
}

TEST(UpdateReply, DayNumbersCountFromTheEndOf1899) {
    EXPECT_EQ(update::DayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(update::DayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(update::DayNumber(QDate(2000, 1, 1)), 36526);
}

// A stored day three days back makes a check due. Only a reply naming a new version moves the
// stored day to Today() + 7; otherwise it stays.
TEST_F(UpdateCheckTest, RepliesOfTheService) {
    struct Case {
        const char *variant;
        bool isNew;
    } cases[] = {
        {"same", false}, {"newline", true},   {"older", true},     {"bare", false}, {"lower", false},
        {"html", false}, {"error500", false}, {"notfound", false}, {"big", false},
    };
    for (const Case &c : cases) {
        writeDay(Today() - 3);
        EXPECT_EQ(overHttp(c.variant).QueryNewVersion(), c.isNew) << c.variant;
        // Only a new version moves the next check a week ahead.
        EXPECT_EQ(storedDay(), c.isNew ? Today() + 7 : Today() - 3) << c.variant;
    }
}

TEST_F(UpdateCheckTest, SendsTheQueryWithTheClientHeaders) {
    // HttpGet is given the headers explicitly. The echo variant sends back the requested path and
    // query, then the two headers, so the reply shows the query URL QueryUrl builds.
    const platform::HttpReply reply =
        platform::HttpGet(overHttp("echo").QueryUrl(),
                          {5000, 1 << 20, "Mozilla/3.0 (compatible; Indy Library)", "text/html, */*"});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.body,
              "OK:/echo/akt.php?akc=check&id=VL&ver=1.1.3.0|Mozilla/3.0 (compatible; Indy Library)|"
              "text/html, */*");
    EXPECT_EQ(overHttp("x").UpdatePageUrl(), server->base("x") + "update.php?id=VL&ver=1.1.3.0");
}

TEST_F(UpdateCheckTest, SlowOrMissingServerMeansNothingNew) {
    writeDay(Today() - 1);
    // A 300 ms timeout against the slow variant counts as no new version. The direct HttpGet shows
    // the failure with a non-empty error.
    EXPECT_FALSE(overHttp("slow", 300).QueryNewVersion());
    const platform::HttpReply slow = platform::HttpGet(server->base("slow") + "akt.php", {300});
    EXPECT_FALSE(slow.ok);
    EXPECT_FALSE(slow.error.isEmpty());

    // Port 1 on the loopback address: nothing listens there.
    update::UpdateChecker none(config, kVersion, QStringLiteral("http://127.0.0.1:1/"),
                               update::HttpFetch(2000));
    EXPECT_FALSE(none.QueryNewVersion());
    EXPECT_EQ(storedDay(), Today() - 1);
}

// The automatic check's schedule, with a counting stand-in for the service.
struct ScheduleCase {
    std::optional<int> storedOffset; // relative to today; nullopt: no key
    bool serviceSaysNew;
    bool userSaysYes;
    bool queried, asked, opens;
    int storedAfterOffset;
};

TEST_F(UpdateCheckTest, AutomaticCheckSchedule) {
    // With no key, the first run only sets the day four days ahead. A stored day of today or later
    // means not yet due. A day in the past queries the service. A new version asks the user and
    // rests a week whatever the answer. No new version leaves the day as it was.
    const ScheduleCase cases[] = {
        {std::nullopt, true, true, false, false, false, +4}, // first run: four days of rest
        {0, true, true, false, false, false, 0},             // the stored day itself: not yet
        {+2, true, true, false, false, false, +2},
        {-1, true, true, true, true, true, +7},
        {-1, true, false, true, true, false, +7}, // No or Cancel: still a week of rest
        {-1, false, true, true, false, false, -1},
    };
    for (const ScheduleCase &c : cases) {
        writeDay(c.storedOffset ? std::optional<int>(Today() + *c.storedOffset) : std::nullopt);
        int queries = 0, questions = 0;
        // The fetch lambda replaces HTTP, so this address is never contacted.
        update::UpdateChecker checker(config, kVersion, QStringLiteral("https://example.invalid/"),
                                      [&](const QString &) -> std::optional<QByteArray> {
                                          ++queries;
                                          return c.serviceSaysNew ? QByteArray("OK:2.0")
                                                                  : QByteArray("OK:1.1.3.0");
                                      });
        const bool opens = checker.AutomaticCheck([&] {
            ++questions;
            return c.userSaysYes;
        });
        // The case's index, for the failure message.
        const int row = int(&c - cases);
        EXPECT_EQ(queries > 0, c.queried) << row;
        EXPECT_EQ(questions > 0, c.asked) << row;
        EXPECT_EQ(opens, c.opens) << row;
        EXPECT_EQ(storedDay(), Today() + c.storedAfterOffset) << row;
    }
}

TEST_F(UpdateCheckTest, FirstStartWithoutConfigurationRestsFourDays) {
    // No config.ini yet: no error, the day is set four days ahead, which creates the file.
    QFile::remove(config);
    int queries = 0;
    const auto fetch = [&](const QString &) -> std::optional<QByteArray> {
        ++queries;
        return QByteArray("OK:2.0");
    };
    update::UpdateChecker first(config, kVersion, QStringLiteral("https://example.invalid/"), fetch);
    // No query is made, and writing the day creates the file.
    EXPECT_FALSE(first.AutomaticCheck([] { return true; }));
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(storedDay(), Today() + 4);

    // A configuration that cannot be read or written: no query, nothing written.
    const QString folderInstead = testsupport::TestDir() + "config.ini";
    ASSERT_TRUE(QDir().mkpath(folderInstead));
    const QString underAFile = config + "/config.ini";
    // Neither path may lead to a query or leave a file behind.
    for (const QString &path : {folderInstead, underAFile}) {
        update::UpdateChecker checker(path, kVersion, QStringLiteral("https://example.invalid/"), fetch);
        EXPECT_FALSE(checker.AutomaticCheck([] { return true; })) << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_EQ(queries, 0);
}

TEST_F(UpdateCheckTest, WithoutAServerNothingIsAsked) {
    writeDay(Today() - 1);
    int queries = 0;
    update::UpdateChecker checker(config, kVersion, QString(),
                                  [&](const QString &) -> std::optional<QByteArray> {
                                      ++queries;
                                      return QByteArray("OK:2.0");
                                  });
    // An empty server address turns off every query, both manual and automatic, and leaves the
    // stored day untouched.
    EXPECT_FALSE(checker.HasServer());
    EXPECT_FALSE(checker.QueryNewVersion());
    EXPECT_FALSE(checker.AutomaticCheck([] { return true; }));
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(storedDay(), Today() - 1);
}

TEST_F(UpdateCheckTest, ServerAddressIsASettingWithTheProductAddressAsDefault) {
    // Without the setting: the build's address, or none at all when the build names none.
    const QString product = platform::ProductWebAddress();
    EXPECT_EQ(update::ServerAddress(config),
              product.isEmpty() || product.endsWith('/') ? product : product + '/');
    EXPECT_EQ(update::ServerAddress(QString()), update::ServerAddress(config));
    platform::IniFile ini(config);
    ini.WriteString("Aktualizacja", "Serwer", "http://127.0.0.1:8080/vl");
    ASSERT_TRUE(ini.Save());
    // A Serwer entry in Aktualizacja replaces the default and gets the trailing '/' too.
    EXPECT_EQ(update::ServerAddress(config), "http://127.0.0.1:8080/vl/");
}

} // namespace
