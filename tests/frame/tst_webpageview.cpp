#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "frame/WebPageView.h"

using namespace hoardlin;

// A one-page web server on the loopback address that answers every request
// with the given response.
class OnePageServer : public QTcpServer {
public:
    explicit OnePageServer(const QByteArray &response) : m_response(response)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/Quillfen/Dediredo/update23.html").arg(serverPort())); }

private:
    QByteArray m_response;
};

QByteArray response(const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

class TestWebPageView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void showsThePageAsText();
    void showsNothingForWhatIsNotText();
    void showsNothingWhenTheSiteCannotBeReached();
    void fetchesOnlyWebAddresses();
};

void TestWebPageView::showsThePageAsText()
{
    OnePageServer server(response("text/html; charset=utf-8",
                                  "<html><body onload=\"x()\"><script>x()</script><h1>Update</h1>"
                                  "<p>You have the newest version.</p></body></html>"));
    WebPageView view(QStringLiteral("WebBrowser5"));
    QSignalSpy complete(&view, &WebPageView::documentComplete);
    view.navigate(server.url());
    QVERIFY(complete.wait(10000));
    QCOMPARE(view.toPlainText(), QStringLiteral("Update\nYou have the newest version."));
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestWebPageView::showsNothingForWhatIsNotText()
{
    OnePageServer server(response("application/octet-stream", QByteArray(64, '\x01')));
    WebPageView view(QStringLiteral("WebBrowser2"));
    view.setPlainText(QStringLiteral("before"));
    view.navigate(server.url());
    QTRY_VERIFY_WITH_TIMEOUT(view.toPlainText().isEmpty(), 10000);
}

void TestWebPageView::showsNothingWhenTheSiteCannotBeReached()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = closed.serverPort();
    }
    WebPageView view(QStringLiteral("WebBrowser2"));
    view.setPlainText(QStringLiteral("before"));
    QSignalSpy complete(&view, &WebPageView::documentComplete);
    view.navigate(QUrl(QStringLiteral("http://127.0.0.1:%1/Quillfen/Dediredo/howto.html").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(view.toPlainText().isEmpty(), 10000);
    QCOMPARE(complete.count(), 0);
}

void TestWebPageView::fetchesOnlyWebAddresses()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("secret");
    file.flush();
    WebPageView view(QStringLiteral("WebBrowser2"));
    QSignalSpy complete(&view, &WebPageView::documentComplete);
    view.navigate(QUrl::fromLocalFile(file.fileName()));
    QTest::qWait(50);
    QCOMPARE(complete.count(), 0);
    QVERIFY(view.toPlainText().isEmpty());
}

QTEST_MAIN(TestWebPageView)
#include "tst_webpageview.moc"
