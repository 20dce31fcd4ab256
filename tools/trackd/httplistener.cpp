/*
 * Puts the track service behind HttpServer, which does the parsing and framing. The handler set in
 * the constructor calls answer(), which splits the target into path and query and passes them to
 * the service with the current time in epoch seconds. Methods other than GET and HEAD never reach
 * the service.
 */
#include "tools/trackd/httplistener.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

HttpListener::HttpListener(const TrackService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_http(new HttpServer(
          [this](const QByteArray& method, const QByteArray& target) {
              return answer(method, target);
          },
          "Server: marivo-trackd\r\n", this))
{
}

bool HttpListener::listen(const QHostAddress& address, quint16 port)
{
    return m_http->listen(address, port);
}

HttpReply HttpListener::answer(const QByteArray& method, const QByteArray& target) const
{
    if (method != "GET" && method != "HEAD")
        return { 405, "text/plain", "only GET and HEAD\n", "Allow: GET, HEAD\r\n" };
    const QUrl url = QUrl::fromEncoded(target);
    const HttpAnswer answer
        = m_service.answer(url.path(), QUrlQuery(url), QDateTime::currentSecsSinceEpoch());
    return { answer.status, answer.contentType, answer.body, {} };
}
