#include <QCoreApplication>
#include <QLibrary>
#include <QProcess>
#include <QtTest>

#include "TestSupport.h"
#include "platform/OneAccessibilityBridge.h"

using namespace hoardlin;

// GTK's accessibility bridge kept out while the application object is made:
// what the user set comes back for the programs this one starts, and the
// dialogs turn Qt's own only where GTK came into the process.
class TestOneAccessibilityBridge : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }

    void theUsersVariableComesBack_data();
    void theUsersVariableComesBack();
    void dialogsAreQtsOwnWhereGtkIsLoaded_data();
    void dialogsAreQtsOwnWhereGtkIsLoaded();
};

namespace {

// NO_AT_BRIDGE as a program started now has it: its line of `env`, or
// nothing.
QByteArray startedProgramsVariable()
{
    QProcess env;
    env.start(QStringLiteral("env"), QStringList());
    if (!env.waitForFinished(20000))
        return "(env did not end)";
    for (const QByteArray &line : env.readAllStandardOutput().split('\n')) {
        if (line.startsWith("NO_AT_BRIDGE="))
            return line;
    }
    return {};
}

} // namespace

void TestOneAccessibilityBridge::theUsersVariableComesBack_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("not set") << false << QByteArray();
    QTest::newRow("set empty") << true << QByteArray("");
    QTest::newRow("the bridge asked for") << true << QByteArray("0");
    QTest::newRow("the bridge kept out") << true << QByteArray("1");
}

void TestOneAccessibilityBridge::theUsersVariableComesBack()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    const test::EnvironmentSetting users("NO_AT_BRIDGE", value, set);
    OneAccessibilityBridge bridge;
    QCOMPARE(startedProgramsVariable(), QByteArray("NO_AT_BRIDGE=1"));
    bridge.applicationMade();
    QCOMPARE(startedProgramsVariable(), set ? "NO_AT_BRIDGE=" + value : QByteArray());
}

void TestOneAccessibilityBridge::dialogsAreQtsOwnWhereGtkIsLoaded_data()
{
    // In this order: GTK once loaded stays in the process.
    QTest::addColumn<bool>("gtk");
    QTest::newRow("no GTK") << false;
    QTest::newRow("GTK loaded") << true;
}

void TestOneAccessibilityBridge::dialogsAreQtsOwnWhereGtkIsLoaded()
{
    QFETCH(bool, gtk);
    // As a platform theme loads it: a library its plugin needs, loaded with
    // it (never in the global scope).
    QLibrary library(QStringLiteral("gtk-3"), 0);
    if (gtk && !library.load())
        QSKIP("GTK 3 is not installed (libgtk-3-0)");
    OneAccessibilityBridge bridge;
    bridge.applicationMade();
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs), gtk);
}

QTEST_MAIN(TestOneAccessibilityBridge)
#include "tst_oneaccessibilitybridge.moc"
