// A start in a Wayland session with no X server: the real program, given
// only WAYLAND_DISPLAY, shows its Consoles window through Qt's Wayland
// plugin, under a compositor of its own (weston, headless).
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "FrameTestSupport.h"
#include "TestSupport.h"

using namespace hoardlin;

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void aWaylandSessionShowsTheConsolesWindow_data();
    void aWaylandSessionShowsTheConsolesWindow();
};

namespace {

// Whether the Wayland requests a client printed (WAYLAND_DEBUG) show a
// top-level window with the title given that has had its first picture: the
// window was made, the compositor set its size, and the client drew into it.
// Objects are named "wl_surface@21" (Debian 12) or "wl_surface#21", after
// the name of their queue (Debian 13).
bool showsWindow(const QByteArray &said, const QString &title)
{
    const QRegularExpression request(QStringLiteral("-> (\\w+)[@#](\\d+)\\.(\\w+)\\((.*)\\)$"));
    const QRegularExpression objectId(QStringLiteral("(\\w+)[@#](\\d+)"));
    const auto named = [&objectId](const QString &text, int which) {
        QRegularExpressionMatchIterator it = objectId.globalMatch(text);
        for (int i = 0; it.hasNext(); ++i) {
            const QRegularExpressionMatch m = it.next();
            if (i == which)
                return m.captured(1) + '@' + m.captured(2);
        }
        return QString();
    };
    QHash<QString, QString> surfaceOfXdgSurface;   // xdg_surface id -> wl_surface id
    QHash<QString, QString> xdgSurfaceOfToplevel;  // xdg_toplevel id -> xdg_surface id
    QString surface;   // the window's wl_surface, once its title is set
    QString xdgSurface;
    bool configured = false;
    for (const QByteArray &bytes : said.split('\n')) {
        const QRegularExpressionMatch m = request.match(QString::fromUtf8(bytes).trimmed());
        if (!m.hasMatch())
            continue;
        const QString object = m.captured(1) + '@' + m.captured(2);
        const QString call = m.captured(3);
        const QString arguments = m.captured(4);
        if (call == QLatin1String("get_xdg_surface")) {
            // (new id xdg_surface@22, wl_surface@21)
            surfaceOfXdgSurface.insert(named(arguments, 0), named(arguments, 1));
        } else if (call == QLatin1String("get_toplevel")) {
            xdgSurfaceOfToplevel.insert(named(arguments, 0), object);
        } else if (call == QLatin1String("set_title") && arguments == '"' + title + '"') {
            xdgSurface = xdgSurfaceOfToplevel.value(object);
            surface = surfaceOfXdgSurface.value(xdgSurface);
            configured = false;
        } else if (!xdgSurface.isEmpty() && object == xdgSurface && call == QLatin1String("ack_configure")) {
            configured = true;
        } else if (configured && object == surface && call == QLatin1String("attach")
                   && named(arguments, 0).startsWith(QLatin1String("wl_buffer@"))) {
            return true;
        }
    }
    return false;
}

} // namespace

void TestWayland::aWaylandSessionShowsTheConsolesWindow_data()
{
    // How the program's XDG_RUNTIME_DIR spells the compositor's folder: the
    // socket is the same file however it is spelled (root's start, which
    // asks who serves the socket it connected to, finds it by what it is).
    QTest::addColumn<QString>("spelled"); // "@" the folder's parent, "%" the folder's name, "&" a link to it
    QTest::newRow("as made") << "@/%";
    QTest::newRow("with a trailing slash") << "@/%/";
    QTest::newRow("with a doubled slash") << "@//%";
    QTest::newRow("through a link") << "&";
}

void TestWayland::aWaylandSessionShowsTheConsolesWindow()
{
    QFETCH(QString, spelled);
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty())
        QSKIP("weston is not installed: a start under Wayland is then a check by hand (see docs/desktop-and-keyboard.md)");
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    if (!QFileInfo::exists(plugin))
        QSKIP("Qt's Wayland plugin (qt6-wayland) is not installed");

    // The compositor's folder, the user's alone as a runtime folder must be.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString socket = QStringLiteral("hoardlin-test-%1").arg(::getpid());
    QProcessEnvironment compositorEnvironment = QProcessEnvironment::systemEnvironment();
    compositorEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        compositorEnvironment.remove(QString::fromLatin1(name));
    QProcess compositor;
    compositor.setProcessEnvironment(compositorEnvironment);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston, {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
                              QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
    const auto stopCompositor = qScopeGuard([&compositor] {
        compositor.terminate();
        if (!compositor.waitForFinished(10000)) {
            compositor.kill();
            compositor.waitForFinished();
        }
    });
    if (!compositor.waitForStarted(20000))
        QSKIP(qPrintable(QStringLiteral("weston does not start here (a start under Wayland is then a check by hand): ")
                         + compositor.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.filePath(socket)) || compositor.state() != QProcess::Running,
                             20000);
    if (compositor.state() != QProcess::Running)
        QSKIP(qPrintable(QStringLiteral("weston does not run here (a start under Wayland is then a check by hand):\n")
                         + QString::fromLocal8Bit(compositor.readAll())));

    QTemporaryDir links;
    QVERIFY(links.isValid());
    const QString link = links.filePath(QStringLiteral("runtime"));
    QVERIFY(QFile::link(runtime.path(), link));
    test::TempDataHome home;
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), spelled == QLatin1String("&")
                           ? link
                           : QString(spelled)
                                 .replace(QLatin1Char('@'), QFileInfo(runtime.path()).path())
                                 .replace(QLatin1Char('%'), QFileInfo(runtime.path()).fileName()));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(test::realProgram(), {});
    const auto stopProgram = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY(program.waitForStarted(20000));
    QByteArray said;
    const QString title = QStringLiteral("Dediredo Hoardlin v2.3 - Consoles");
    QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAllStandardError(), showsWindow(said, title))
                                  || program.state() != QProcess::Running,
                              qPrintable(QString::fromUtf8(said.right(3000))), 30000);
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended (status %1):\n").arg(program.exitCode())
                        + QString::fromLocal8Bit(said.right(3000))));
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
