#include "platform/ScreenReaderPlaces.h"

#include "platform/AccessibilityOn.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <utility>

namespace hoardlin {
namespace {

// Off unless asked for (QT_LOGGING_RULES): the terminal hears nothing of it.
Q_LOGGING_CATEGORY(lcPlaces, "hoardlin.screenreader.places", QtWarningMsg)

// Where the toolkit's bridge serves the program's controls on the
// accessibility bus, and the connection it serves them on.
const QString kControls = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");

// What a place is told relative to: the screen, the control's window, its
// parent.
enum CoordType : uint { OnScreen = 0, InWindow = 1, InParent = 2 };

// The control a path names, as the bridge names them: the application at
// its root, every other by its accessibility id.
QAccessibleInterface *controlAt(const QString &path)
{
    if (path == kRoot)
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (!path.startsWith(kControls + QLatin1Char('/')))
        return nullptr;
    bool number = false;
    const uint id = path.mid(kControls.size() + 1).toUInt(&number);
    QAccessibleInterface *control = number ? QAccessible::accessibleInterface(QAccessible::Id(id)) : nullptr;
    return control && control->isValid() ? control : nullptr;
}

QScreen *screenOf(QAccessibleInterface *control)
{
    if (QWindow *window = control->window()) {
        if (QScreen *screen = window->screen())
            return screen;
    }
    if (QScreen *screen = QGuiApplication::screenAt(control->rect().center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// The screen's pixels to the toolkit's unit there. On X11 the scale factor
// is the toolkit's alone; elsewhere the window system places windows in
// units of its own, which the bridge's answers already are.
qreal scaleOf(const QScreen *screen)
{
    if (!screen || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 1.0;
    return screen->devicePixelRatio();
}

// A place in the toolkit's units, in the screen's pixels: a screen's corner
// stands where it stands in both, and everything else is scaled from there.
QRect toPixels(const QRect &units, const QScreen *screen)
{
    const qreal scale = scaleOf(screen);
    if (scale == 1.0 || units.isEmpty())
        return units;
    const QPointF corner = screen->geometry().topLeft();
    const QPointF topLeft = corner + (QPointF(units.topLeft()) - corner) * scale;
    const QPointF bottomRight =
        corner + (QPointF(units.topLeft() + QPoint(units.width(), units.height())) - corner) * scale;
    return QRect(QPoint(int(std::floor(topLeft.x())), int(std::floor(topLeft.y()))),
                 QPoint(int(std::ceil(bottomRight.x())) - 1, int(std::ceil(bottomRight.y())) - 1));
}

// A point on the screen, in the screen's pixels, in the toolkit's units.
QPoint toUnits(const QPoint &pixels)
{
    QScreen *on = nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRectF shown(screen->geometry().topLeft(), QSizeF(screen->geometry().size()) * scaleOf(screen));
        if (shown.contains(pixels)) {
            on = screen;
            break;
        }
    }
    if (!on)
        on = QGuiApplication::primaryScreen();
    if (!on)
        return pixels;
    const QPointF corner = on->geometry().topLeft();
    const QPointF at = corner + (QPointF(pixels) - corner) / scaleOf(on);
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

// The window a control stands in, as the bridge finds it: the first of its
// ancestors that is a window or a dialog, or else the one the application
// holds.
QAccessibleInterface *windowOf(QAccessibleInterface *control)
{
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    QAccessibleInterface *at = control;
    while (at && at->role() != QAccessible::Window && at->role() != QAccessible::Dialog) {
        QAccessibleInterface *parent = at->parent();
        if (!parent || parent == application)
            break;
        at = parent;
    }
    return at;
}

// A control's or a character's place, told relative to `coordType`, in the
// screen's pixels.
QRect told(QAccessibleInterface *control, const QRect &units, uint coordType)
{
    const QScreen *screen = screenOf(control);
    QRect pixels = toPixels(units, screen);
    QAccessibleInterface *relativeTo = coordType == InWindow ? windowOf(control)
        : coordType == InParent                              ? control->parent()
                                                             : nullptr;
    if (relativeTo)
        pixels.translate(-toPixels(relativeTo->rect(), screen).topLeft());
    return pixels;
}

// Takes over the bridge's controls on the bus, answers what tells or asks
// a place, and hands the bridge everything else.
class PlacesInScreenPixels : public QDBusVirtualObject {
public:
    explicit PlacesInScreenPixels(QObject *parent)
        : QDBusVirtualObject(parent)
    {
    }

    // Stands in for the bridge's controls where the bridge serves them.
    // What stood in the way, where it could not (empty: it stands).
    QString takeOver()
    {
        QDBusConnection bus(kBridgeConnection);
        if (!bus.isConnected())
            return QStringLiteral("the bridge's connection \"%1\" is not there").arg(kBridgeConnection);
        QObject *serving = bus.objectRegisteredAt(kControls);
        if (serving == this)
            return {};
        auto *bridge = qobject_cast<QDBusVirtualObject *>(serving);
        if (!bridge)
            return QStringLiteral("no object of the bridge's at %1").arg(kControls);
        bus.unregisterObject(kControls);
        if (bus.registerVirtualObject(kControls, this, QDBusConnection::SubPath)) {
            m_bridge = bridge;
            return {};
        }
        // Where this cannot stand there, the bridge goes back.
        bus.registerVirtualObject(kControls, bridge, QDBusConnection::SubPath);
        return QStringLiteral("%1 could not be taken over").arg(kControls);
    }

    QString introspect(const QString &path) const override
    {
        return m_bridge ? m_bridge->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!m_bridge)
            return false;
        // Only what tells or asks a place is looked at: the rest goes on at
        // once.
        const bool aboutPlaces = message.interface() == kComponent || message.interface() == kText;
        QAccessibleInterface *control = aboutPlaces ? controlAt(message.path()) : nullptr;
        if (!control)
            return m_bridge->handleMessage(message, connection);
        const QList<QVariant> arguments = message.arguments();
        const auto argument = [&arguments](int index) { return arguments.value(index).toInt(); };
        const auto coordTypeAt = [&arguments](int index) {
            bool number = false;
            const uint type = arguments.value(index).toUInt(&number);
            return number && type <= InParent ? type : ~0u;
        };
        const QString &member = message.member();
        if (message.interface() == kComponent) {
            if (member == QLatin1String("GetExtents") && coordTypeAt(0) != ~0u)
                return connection.send(message.createReply(QVariant::fromValue(told(control, control->rect(), coordTypeAt(0)))));
            if (member == QLatin1String("GetPosition") && coordTypeAt(0) != ~0u) {
                const QRect place = told(control, control->rect(), coordTypeAt(0));
                return connection.send(message.createReply(QList<QVariant>{place.x(), place.y()}));
            }
            if (member == QLatin1String("GetSize")) {
                const QRect place = told(control, control->rect(), OnScreen);
                return connection.send(message.createReply(QList<QVariant>{place.width(), place.height()}));
            }
            if ((member == QLatin1String("Contains") || member == QLatin1String("GetAccessibleAtPoint"))
                && coordTypeAt(2) != ~0u)
                return handOnPoint(message, connection, control, 0, coordTypeAt(2));
        } else if (message.interface() == kText && control->textInterface()) {
            QAccessibleTextInterface *text = control->textInterface();
            if (member == QLatin1String("GetCharacterExtents") && coordTypeAt(1) != ~0u) {
                const QRect place = told(control, text->characterRect(argument(0)), coordTypeAt(1));
                return connection.send(message.createReply(
                    QList<QVariant>{place.x(), place.y(), place.width(), place.height()}));
            }
            if (member == QLatin1String("GetRangeExtents") && coordTypeAt(2) != ~0u) {
                const QRect units = rangePlace(control, argument(0), argument(1));
                const QRect place = units.isEmpty() ? QRect(-1, -1, 0, 0) : told(control, units, coordTypeAt(2));
                return connection.send(message.createReply(
                    QList<QVariant>{place.x(), place.y(), place.width(), place.height()}));
            }
            if (member == QLatin1String("GetOffsetAtPoint") && coordTypeAt(2) != ~0u)
                return handOnPoint(message, connection, control, 0, coordTypeAt(2));
        }
        return m_bridge->handleMessage(message, connection);
    }

private:
    // Hands the bridge the question with its point, the arguments at
    // `index` and after it, taken into the toolkit's units: a point on the
    // screen from its screen's corner, one relative to a window or a parent
    // as a distance.
    bool handOnPoint(const QDBusMessage &message, const QDBusConnection &connection, QAccessibleInterface *control,
                     int index, uint coordType)
    {
        if (scaleOf(screenOf(control)) == 1.0)
            return m_bridge->handleMessage(message, connection);
        QList<QVariant> arguments = message.arguments();
        const QPoint pixels(arguments.value(index).toInt(), arguments.value(index + 1).toInt());
        QPoint units;
        if (coordType == OnScreen) {
            units = toUnits(pixels);
        } else {
            const QPointF at = QPointF(pixels) / scaleOf(screenOf(control));
            units = QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
        }
        arguments[index] = units.x();
        arguments[index + 1] = units.y();
        // The copy is answered as the question itself is: its reply goes to
        // whoever asked.
        QDBusMessage inUnits = message;
        inUnits.setArguments(arguments);
        return m_bridge->handleMessage(inUnits, connection);
    }

    QPointer<QDBusVirtualObject> m_bridge;
};

// Says where the places are told from: each time they are taken over,
// and once where they could not be.
void tell(const QString &why)
{
    static bool said = false;
    if (why.isEmpty())
        qCDebug(lcPlaces, "places are told in the screen's pixels");
    else if (!std::exchange(said, true))
        qCDebug(lcPlaces, "places are told as the bridge tells them, in the toolkit's units: %s", qPrintable(why));
}

// Takes over each time accessibility turns on: the bridge sets up its
// controls on the bus right after telling so, and says the program is there
// only then, so a client can ask nothing before this has stood in. On some
// of Qt's versions the bridge serves its controls only once the event loop
// has gone on, so a try that finds nothing to take over is tried once more
// then, and only what stands then is told. The bridge stands where this
// cannot, and the log says so once.
void takeOverNow(const QPointer<PlacesInScreenPixels> &places)
{
    // The bridge's answers stand on other window systems (see the header).
    if (!places || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QString why = places->takeOver();
    if (why.isEmpty()) {
        tell(why);
        return;
    }
    QMetaObject::invokeMethod(places, [places] {
        if (places)
            tell(places->takeOver());
    }, Qt::QueuedConnection);
}

} // namespace

void takeOverTheBridgesPlaces()
{
    static QPointer<PlacesInScreenPixels> places;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || (places && places->parent() == app))
        return;
    places = new PlacesInScreenPixels(app);
    callWhenAccessibilityTurnsOn(places, [target = QPointer<PlacesInScreenPixels>(places)] { takeOverNow(target); });
}

QRect rangePlace(QAccessibleInterface *control, int start, int end)
{
    QAccessibleTextInterface *text = control ? control->textInterface() : nullptr;
    if (!text)
        return {};
    const int count = text->characterCount();
    if (end == -1 || end > count)
        end = count;
    start = qMax(0, start);
    if (end <= start)
        return {};
    if (const auto *lines = dynamic_cast<const RangePlaces *>(control))
        return lines->rangeRect(start, end);
    QRect units;
    for (int offset = start; offset < end; ++offset)
        units |= text->characterRect(offset);
    return units;
}

} // namespace hoardlin
