/*
 * Performs one blocking HTTP(S) GET with libcurl. Sink holds the reply body and its byte limit,
 * and writeBody appends each chunk libcurl delivers until the limit would be passed. HttpGet
 * initialises libcurl once, sets the options, runs the request, then sets either ok or an error
 * text.
 */
#include "platform/http/HttpGet.h"

#include <curl/curl.h>
#include <mutex>

namespace platform {

namespace {

// The state writeBody writes into; overflow lets HttpGet tell the limit apart from other write
// errors.
struct Sink {
    QByteArray *body;
    qint64 limit;
    bool overflow = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user) {
    auto *sink = static_cast<Sink *>(user);
    const size_t bytes = size * count;
    // Example: with the default limit of 1048576, a body of 1048000 bytes and a chunk of 1000
    // bytes, 1049000 passes the limit, so that chunk is dropped and the transfer stops.
    if (sink->body->size() + qint64(bytes) > sink->limit) {
        sink->overflow = true;
        return 0; // makes curl stop with a write error
    }
    sink->body->append(data, qsizetype(bytes));
    return bytes;
}

// Runs curl_global_init only once per process, even when threads call HttpGet at the same time.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpReply HttpGet(const QString &url, const HttpGetOptions &options) {
    initCurlOnce();
    HttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.error = QStringLiteral("HTTP client could not be created");
        return reply;
    }
    const QByteArray urlBytes = url.toUtf8();
    Sink sink{&reply.body, options.maxBodyBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    if (!options.accept.isEmpty())
        headers = curl_slist_append(headers, QByteArray("Accept: " + options.accept).constData());

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 301 reply ends as the error "HTTP status 301".
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!options.userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.constData());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // Overflow is checked first because it also makes curl_easy_perform fail with a write error,
    // whose text would hide the real cause.
    if (sink.overflow)
        reply.error = QStringLiteral("reply too long");
    else if (result != CURLE_OK)
        reply.error = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(result));
    else if (reply.status < 200 || reply.status > 299)
        reply.error = QStringLiteral("HTTP status %1").arg(reply.status);
    else
        reply.ok = true;

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace platform
