#pragma once
// Asks the publisher's service whether a version other than the program's own exists, keeps the
// day of the next automatic check in config.ini ([Aktualizacja] Sprawdz, a day number counted
// from 30 December 1899) and builds the update page's address.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace update {

// The service's reply when it names a version: "OK:" and at most 100 characters after it; the
// version given back is that text as the service sent it.
std::optional<QString> ParseReply(const QByteArray &body);

// Days since 30 December 1899.
int DayNumber(const QDate &date);

// The server's address from config.ini ([Aktualizacja] Serwer), else the product's web address;
// ends with '/', or is empty when neither names one (then no request is ever made).
QString ServerAddress(const QString &configFile);

class UpdateChecker {
public:
    // Returns the reply body, or nothing on any network, protocol or status error.
    using Fetch = std::function<std::optional<QByteArray>(const QString &url)>;
    // Asks the user whether to open the update page: true for Yes.
    using Ask = std::function<bool()>;

    UpdateChecker(QString configFile, QString programVersion, QString serverAddress, Fetch fetch);

    // False when no update server is set: nothing is asked and nothing can be opened.
    bool HasServer() const;
    QString QueryUrl() const;
    QString UpdatePageUrl() const;

    // True when the service names a version that differs from the program's; then the next
    // automatic check is put a week ahead.
    bool QueryNewVersion();

    // The check of every activation: true when the update page is to be opened (the service
    // named another version and the user said Yes). Errors end it quietly.
    bool AutomaticCheck(const Ask &ask);

private:
    QString m_configFile;
    QString m_programVersion;
    QString m_server;
    Fetch m_fetch;
};

// The fetcher used by the program: one GET with a time limit, the client's own headers.
UpdateChecker::Fetch HttpFetch(int timeoutMs = 15000);

} // namespace update
