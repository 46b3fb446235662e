#include "frame/SplashWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "frame/Colours.h"
#include "frame/Pictures.h"
#include "pages/Accessible.h"
#include "pages/ProgramIcon.h"
#include "pages/ScreenFit.h"
#include "pages/Twips.h"
#include "platform/AppInfo.h"

namespace hoardlin {

void SetProgressBarColors(QProgressBar *bar, quint32 backColour, quint32 barColour)
{
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Base, bgr(backColour));
    pal.setColor(QPalette::Window, bgr(backColour));
    pal.setColor(QPalette::Highlight, bgr(barColour));
    bar->setPalette(pal);
}

namespace {

// The splash's own size at the standard text size, in pixels.
constexpr QSize kSplashPixels(6075 / kTwipsPerPixel, 3915 / kTwipsPerPixel);

// How large the splash is laid out: as the windows are, with the desktop's
// text, but never larger than the room on the screen it opens on: it is
// scaled to the screen, never scrolled, so that its version and its bar
// always show.
qreal splashScale()
{
    qreal scale = layoutScale();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = roomOn(screen);
        scale = qMin(scale, qMin(qreal(room.width()) / kSplashPixels.width(),
                                 qreal(room.height()) / kSplashPixels.height()));
    }
    return scale;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font, quint32 colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(label, bgr(colour));
    label->adjustSize();
    return label;
}
} // namespace

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // The splash has no caption; a screen reader names it by the program.
    readAs(this, ReadAs::Window, kAppTitle);
    setObjectName(QStringLiteral("frmSplash"));
    setWindowIcon(programIcon());
    setColours(this, bgr(0x404040), bgr(0x000000));
    // Places and fonts at the splash's own scale (the windows' where the
    // screen has room for it).
    const qreal scale = splashScale();
    const qreal shrink = scale / layoutScale();
    const auto place = [scale](int left, int top, int width, int height) {
        const auto pixels = [scale](int twips) { return qRound(twips * scale / kTwipsPerPixel); };
        return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
    };
    const auto points = [shrink](qreal designed) { return textPoints(designed) * shrink; };
    auto *canvas = new QWidget(this);
    canvas->setFixedSize(place(0, 0, 6075, 3915).size());

    auto *frame = new QWidget(canvas);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(place(0, 0, 8505, 4335));
    setColours(frame, bgr(0x404040), bgr(0x000000));

    auto *image = new QLabel(frame);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(place(0, 0, 6075, 3915));
    QPixmap picture = splashPicture(image->devicePixelRatio() * scale);
    picture.setDevicePixelRatio(image->devicePixelRatio());
    image->setPixmap(picture);
    image->setAccessibleName(QStringLiteral("Dediredo Hoardlin splash picture"));

    QFont productFont(QStringLiteral("Pretendo"));
    productFont.setPointSizeF(points(26.25));
    productFont.setBold(true);
    m_product = makeLabel(frame, "lblProductName", QStringLiteral("Product"), productFont, 0x404040);
    m_product->move(place(120, 480, 0, 0).topLeft());

    QFont smallFont(QStringLiteral("Arial"));
    smallFont.setPointSizeF(points(8.25));
    smallFont.setBold(true);
    m_version = makeLabel(frame, "lblVersion", QStringLiteral("Version"), smallFont, 0x404040);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version->move(place(5325, 3000, 0, 0).topLeft());
    // A right-aligned label that sizes itself keeps its right edge.
    m_versionRight = m_version->geometry().right();

    QLabel *warning = makeLabel(frame, "lblWarning", QStringLiteral("Loading....."), smallFont, 0x3924D0);
    warning->move(place(120, 3000, 0, 0).topLeft());

    m_bar = new QProgressBar(frame);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(place(75, 3240, 5925, 255));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Loading"));

    holdCanvas(this, canvas);
    centreOnScreen(this);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::Timer1Tick);
}

void SplashWindow::writeLabels()
{
    m_version->setText(QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    m_version->adjustSize();
    m_version->move(m_versionRight - m_version->width() + 1, m_version->y());
    m_product->setText(kAppTitle);
    m_product->adjustSize();
    m_timer->setInterval(200);
}

void SplashWindow::showAndStart()
{
    show();
    m_timer->start();
}

void SplashWindow::Timer1Tick()
{
    SetProgressBarColors(m_bar, 0xFFFFFF, 0x404040);
    m_bar->setValue(m_bar->value() + 10);
    if (m_bar->value() != 100)
        return;
    if (m_bar->value() >= m_bar->maximum())
        m_timer->stop();
    emit finished();
}

} // namespace hoardlin
