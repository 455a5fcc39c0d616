/*
 * Decides when to ask the update service for a newer version and keeps the next check day in an
 * INI file. AutomaticCheck reads that day, setting it a few days ahead on first use, and only once
 * it has passed calls QueryNewVersion. That fetches QueryUrl through the injected Fetch, parses
 * the reply with ParseReply and, when the version differs, moves the day a week ahead. Both
 * ServerAddress and the constructor make the address end in '/', so URLs are built by plain
 * concatenation.
 */
#include "workspace/update/UpdateCheck.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProductInfo.h"
#include "platform/http/HttpGet.h"

#include <QFileInfo>
#include <QUrl>

namespace update {

namespace {

const QString kSection = QStringLiteral("Aktualizacja");
const QString kDayKey = QStringLiteral("Sprawdz");
const QString kServerKey = QStringLiteral("Serwer");
constexpr int kFirstDelayDays = 4;
constexpr int kAfterNewsDays = 7;
constexpr int kMaxVersionLength = 100;

// Today in the same numbering as the day stored in the INI file.
int today() {
    return DayNumber(platform::Clock::Now().date());
}

} // namespace

std::optional<QString> ParseReply(const QByteArray &body) {
    // At least one byte must follow the prefix: "OK:2.1" gives "2.1", while "OK:" alone gives
    // nothing.
    if (body.size() <= 3 || !body.startsWith("OK:"))
        return std::nullopt;
    // mid takes at most kMaxVersionLength bytes after the prefix, even from a longer body.
    return platform::FromSystemCodePage(body.mid(3, kMaxVersionLength));
}

int DayNumber(const QDate &date) {
    // daysTo counts from the fixed epoch, so an earlier date gives a negative number.
    return int(QDate(1899, 12, 30).daysTo(date));
}

QString ServerAddress(const QString &configFile) {
    QString address = platform::ProductWebAddress();
    if (!configFile.isEmpty()) {
        const platform::IniFile ini(configFile);
        const QString configured = ini.ReadString(kSection, kServerKey, QString());
        // An empty or missing Serwer entry keeps the product's own address.
        if (!configured.isEmpty())
            address = configured;
    }
    // Trimming comes before the slash check, so "host " becomes "host/" and not "host /".
    address = address.trimmed();
    if (!address.isEmpty() && !address.endsWith('/'))
        address += '/';
    return address;
}

UpdateChecker::UpdateChecker(QString configFile, QString programVersion, QString serverAddress, Fetch fetch)
    : m_configFile(std::move(configFile)), m_programVersion(std::move(programVersion)),
      m_server(std::move(serverAddress).trimmed()), m_fetch(std::move(fetch)) {
    // Same normalization as ServerAddress, so an address passed in without it still builds valid
    // URLs.
    if (!m_server.isEmpty() && !m_server.endsWith('/'))
        m_server += '/';
}

bool UpdateChecker::HasServer() const {
    return !m_server.isEmpty();
}

QString UpdateChecker::QueryUrl() const {
    // Percent-encoding keeps spaces or '&' in the version from breaking the query; the encoded
    // bytes are ASCII, so fromLatin1 is enough.
    return m_server + QStringLiteral("akt.php?akc=check&id=VL&ver=") +
           QString::fromLatin1(QUrl::toPercentEncoding(m_programVersion));
}

QString UpdateChecker::UpdatePageUrl() const {
    return m_server + QStringLiteral("update.php?id=VL&ver=") +
           QString::fromLatin1(QUrl::toPercentEncoding(m_programVersion));
}

bool UpdateChecker::QueryNewVersion() {
    // Without a fetcher or a server nothing is requested and the stored day stays as it was.
    if (!m_fetch || !HasServer())
        return false;
    const std::optional<QByteArray> body = m_fetch(QueryUrl());
    if (!body)
        return false;
    const std::optional<QString> version = ParseReply(*body);
    // Compared as the 8-bit texts they are; any difference counts as new.
    if (!version || platform::ToSystemCodePage(*version) == platform::ToSystemCodePage(m_programVersion))
        return false;
    // The day moves only on a new version; a failed fetch or the same version leaves it, so the
    // check runs again on the next activation.
    platform::IniFile ini(m_configFile);
    ini.WriteInteger(kSection, kDayKey, today() + kAfterNewsDays);
    ini.Save(); // a failure only means an earlier question next time
    return true;
}

bool UpdateChecker::AutomaticCheck(const Ask &ask) {
    // A missing config.ini (the very first start) is no error: the day is simply not set yet,
    // and writing it creates the file.
    const QFileInfo file(m_configFile);
    // A path that exists but is a directory or unreadable ends the check.
    if (m_configFile.isEmpty() || (file.exists() && (!file.isFile() || !file.isReadable())))
        return false;
    int day = 0;
    {
        platform::IniFile ini(m_configFile);
        day = ini.ReadInteger(kSection, kDayKey, 0);
        // Zero means unset: the first query is put off by kFirstDelayDays.
        if (day == 0) {
            day = today() + kFirstDelayDays;
            ini.WriteInteger(kSection, kDayKey, day);
            // If the day cannot be saved the check stops here, so an unwritable file does not
            // trigger a query on every activation.
            if (!ini.Save())
                return false;
        }
    }
    // With day 100, the query runs only from today 101 on: a day equal to today still waits.
    if (day >= today() || !QueryNewVersion())
        return false;
    // Without an Ask callback the result is false, though the next check day has already moved.
    return ask && ask();
}

UpdateChecker::Fetch HttpFetch(int timeoutMs) {
    // Each call makes one request; any reply that is not ok becomes nothing, as Fetch expects.
    return [timeoutMs](const QString &url) -> std::optional<QByteArray> {
        platform::HttpGetOptions options;
        options.timeoutMs = timeoutMs;
        options.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
        options.accept = "text/html, */*";
        platform::HttpReply reply = platform::HttpGet(url, options);
        if (!reply.ok)
            return std::nullopt;
        return reply.body;
    };
}

} // namespace update
