#pragma once
// One blocking HTTP(S) GET through libcurl, with a time limit, no redirects and a bounded reply.
// TLS certificates are verified.
#include <QByteArray>
#include <QString>

namespace platform {

struct HttpGetOptions {
    int timeoutMs = 15000;         // the whole request, connecting included
    qint64 maxBodyBytes = 1 << 20; // a longer reply is an error
    QByteArray userAgent;
    QByteArray accept;
};

struct HttpReply {
    bool ok = false; // a 2xx status and the whole body read
    long status = 0; // the HTTP status, 0 when no reply came
    QByteArray body;
    QString error; // why ok is false
};

HttpReply HttpGet(const QString &url, const HttpGetOptions &options = {});

} // namespace platform
