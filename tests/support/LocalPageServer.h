#pragma once

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 only: answers every request with a short
// page and notes the requested paths, so a test sees which pages a browser
// really loaded.
class LocalPageServer : public QObject {
public:
    LocalPageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool isListening() const { return server_.isListening(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    quint16 port() const { return server_.serverPort(); }
    // The paths asked for so far, in order (the favicon left out).
    QStringList paths;
    // The style of every page's body, e.g. a colour that fills the page.
    QByteArray bodyStyle;

private:
    void answer(QTcpSocket* socket) {
        if (!socket->canReadLine() || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
        const QString path = request.size() >= 2 ? QString::fromLatin1(request.at(1)) : QString();
        if (path != QLatin1String("/favicon.ico"))
            paths << path;
        const QByteArray body = "<html><head><title>Test page</title></head><body style=\"" +
                                bodyStyle + "\">" + path.toHtmlEscaped().toUtf8() +
                                "</body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                      "Connection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};
