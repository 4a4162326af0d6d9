#pragma once

// What the browser benchmarks share: one small page served from 127.0.0.1,
// the memory of a process tree, and waits that keep the event loop running.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace bench {

// An ordinary small page: text, a list, a styled box, an image and a canvas.
inline const QByteArray kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Bench page</title><style>body{font-family:sans-serif;margin:2em}
.box{width:240px;height:90px;border-radius:12px;background:linear-gradient(#39f,#f93)}
</style></head><body><h1>A local page</h1><p>Some text, a list, a box and a canvas.</p>
<ul><li>one</li><li>two</li><li>three</li></ul><div class="box"></div>
<canvas id="c" width="200" height="80"></canvas><script>
const g = document.getElementById('c').getContext('2d');
g.fillStyle = '#3a3'; g.fillRect(10, 10, 120, 50);</script></body></html>)";

// Serves the page on 127.0.0.1 and counts the requests for it.
class PageServer : public QObject {
public:
    PageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    if (socket->readLine().contains("/bench.html"))
                        ++requests_;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                  "Cache-Control: no-store\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(kPage.size()) + "\r\n\r\n" + kPage);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/bench.html").arg(server_.serverPort());
    }
    int requests() const { return requests_; }

private:
    QTcpServer server_;
    int requests_ = 0;
};

// Sum of the "Pss:" lines of the processes' smaps_rollup, in KiB.
inline qint64 treePssKiB(const QSet<int>& tree) {
    qint64 total = 0;
    for (int pid : tree) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray line = rollup.readLine(); !line.isEmpty(); line = rollup.readLine()) {
            if (line.startsWith("Pss:")) {
                total += line.mid(4).trimmed().split(' ').first().toLongLong();
                break;
            }
        }
    }
    return total;
}

inline void waitFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        waitFor(20);
    return done();
}

} // namespace bench
