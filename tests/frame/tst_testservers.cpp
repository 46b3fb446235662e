// The X servers the tests start end with their test, asked to (SIGTERM),
// and take their sockets and locks with them: a run leaves nothing of its
// own in /tmp/.X11-unix or /tmp, where the user's own displays are. (A
// test's bus listens in the test's own folder, which goes with the test.)
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include "RunningServer.h"

using namespace hoardlin::test;

class TestTestServers : public QObject {
    Q_OBJECT
private slots:
    void anXServerTakesItsSocketWithIt();
};

void TestTestServers::anXServerTakesItsSocketWithIt()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("no X server to start: Xvfb is not installed (xvfb)");
    QStringList left;
    {
        Server x;
        QString number;
        QString why;
        QVERIFY2(x.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("640x480x24")},
                         &number, &why),
                 qPrintable(why));
        // Its socket, and its lock where it took one.
        left << QStringLiteral("/tmp/.X11-unix/X") + number;
        QVERIFY2(QFileInfo::exists(left.first()), qPrintable(left.first()));
        if (const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number); QFileInfo::exists(lock))
            left << lock;
    }
    for (const QString &file : std::as_const(left))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file + QStringLiteral(" is left")));
}

QTEST_GUILESS_MAIN(TestTestServers)
#include "tst_testservers.moc"
