#include "frame/PlatformWindow.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "pages/Accessible.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "pages/ProgramIcon.h"
#include "frame/Colours.h"
#include "frame/Fonts.h"
#include "frame/LaunchCounters.h"
#include "frame/Links.h"
#include "frame/MusicPlayer.h"
#include "frame/Pictures.h"
#include "pages/ScreenFit.h"
#include "pages/Twips.h"
#include "platform/Clock.h"

namespace hoardlin {
namespace {

struct WindowTable {
    const char *name;
    QString caption;
    const char *tabControl;
    const char *switchButton;
    QString switchCaption;
    int switchWidth;
    const char *amiiboButton;
    int amiiboLeft;
    quint32 amiiboBack;
    const char *helpButton;
    const char *line;
    quint32 lineColour;
    quint32 back, text;
    const char *clockTimer;
    int pictureLeft;
    const char *picture;
};

const WindowTable &tableOf(WindowKind kind)
{
    static const WindowTable consoles = {
        "Hoardlin", QStringLiteral("Dediredo Hoardlin v2.3 - Consoles"), "SSTab1", "cmdHandheld",
        QStringLiteral("Handheld Hoardlin"), 1560, "cmdAmiiboHoardlin", 8870, 0xC0C0C0, "cmdAbout", "Line5",
        0xB0B0B0, 0xB0B0B0, 0x000000, "Timer2", -10, "Image4"};
    static const WindowTable handhelds = {
        "Handheld", QStringLiteral("Dediredo Hoardlin v2.3 - Handhelds"), "SSTabMain(1)", "chkConsole",
        QStringLiteral("Console Hoardlin"), 1600, "chkAmiibo", 8880, 0x444A49, "chkAbout", "Line5(1)",
        0x808080, 0x444A49, 0xFFFFFF, "TimerDates", 0, "ImageHhoardlin"};
    return kind == WindowKind::Consoles ? consoles : handhelds;
}

// Tabs of one fixed height, so that the pages start where their places
// expect them.
class FixedTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

    QSize sizeHint() const override { return fixedHeight(QTabBar::sizeHint()); }
    QSize minimumSizeHint() const override { return fixedHeight(QTabBar::minimumSizeHint()); }

protected:
    QSize tabSizeHint(int index) const override { return fixedHeight(QTabBar::tabSizeHint(index)); }

private:
    static QSize fixedHeight(QSize s)
    {
        s.setHeight(twipsToPixels(kPageTopTwips));
        return s;
    }
};

class TabControl : public QTabWidget {
public:
    explicit TabControl(QWidget *parent) : QTabWidget(parent) { setTabBar(new FixedTabBar(this)); }
};

// Counter texts break their lines with CR LF; a label breaks at LF.
QString forLabel(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The widest a counter or fact line may be: the Fun Facts tab (the list
// area less its frame) less the labels' left place and as much on the right.
constexpr int kFactsWidthTwips = 6480 - 60 - 2 * 120;
constexpr qreal kSmallestFactPoints = 6.0;

// The width of the text's widest line; blanks at a line's end show nothing.
int widestLine(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        widest = qMax(widest, metrics.horizontalAdvance(line.toString()));
    }
    return widest;
}

// Shows a counter or fact text whole on its Fun Facts tab: in the window's
// font, made smaller where a line would run past the tab's edge (the face
// that stands in for the design font may be wider), and wrapped only when
// even the smallest size is too wide.
void showFitted(QLabel *label, const QString &text)
{
    const int width = twipsToPixels(kFactsWidthTwips);
    QFont font = label->parentWidget()->font();
    for (int widest = widestLine(font, text); widest > width && font.pointSizeF() > textPoints(kSmallestFactPoints);
         widest = widestLine(font, text)) {
        const qreal scaled = std::floor(font.pointSizeF() * width / widest * 4) / 4; // quarter points
        font.setPointSizeF(qMax(textPoints(kSmallestFactPoints), qMin(scaled, font.pointSizeF() - 0.25)));
    }
    const bool wrap = widestLine(font, text) > width;
    if (label->font() != font)
        label->setFont(font);
    label->setWordWrap(wrap);
    label->setText(text);
    label->setAccessibleName(spokenText(text));
    if (wrap)
        label->resize(width, label->heightForWidth(width));
    else
        label->adjustSize();
}

} // namespace

PlatformWindow::PlatformWindow(WindowKind kind, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_kind(kind)
{
    readAs(this, ReadAs::Window);
    useNarrowFallbackFaces();
    const WindowTable &t = tableOf(kind);
    setObjectName(QString::fromLatin1(t.name));
    setWindowTitle(t.caption);
    setWindowIcon(programIcon());
    // The controls stand on a canvas of the designed size, which the window
    // shows whole where the screen has room for it, else scrolled.
    auto *canvas = new QWidget(this);
    canvas->setFixedSize(twipsToPixels(13440), twipsToPixels(7275));
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPointSizeF(textPoints(8.25));
    setFont(windowFont);

    m_tabs = new TabControl(canvas);
    m_tabs->setObjectName(QString::fromLatin1(t.tabControl));
    m_tabs->setDocumentMode(true);
    m_tabs->setGeometry(canvas->rect());
    QFont tabFont;
    tabFont.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                         QStringLiteral("DejaVu Sans Condensed")});
    tabFont.setPointSizeF(textPoints(9));
    tabFont.setBold(true);
    m_tabs->tabBar()->setFont(tabFont);

    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("HomeTab"));
    m_tabs->addTab(home, QStringLiteral("Dediredo Hoardlin"));

    // One shot at a time, each set for the next whole second; a precise
    // timer, so that it never fires before the second has come.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QString::fromLatin1(t.clockTimer));
    m_clockTimer->setSingleShot(true);
    m_clockTimer->setTimerType(Qt::PreciseTimer);
    connect(m_clockTimer, &QTimer::timeout, this, &PlatformWindow::ClockTick);

    m_pages = new WindowPages(kind, this);
    for (PlatformPage *page : m_pages->pages()) {
        m_tabs->addTab(page, page->spec().tabCaption);
        addResourceLinks(page);
        addCounters(page);
    }
    nameTabsForScreenReaders(m_tabs);
    buildHomeTab(home);
    holdCanvas(this, canvas);
}

PlatformWindow::~PlatformWindow() = default;

void PlatformWindow::buildHomeTab(QWidget *home)
{
    const WindowTable &t = tableOf(m_kind);
    const bool consoles = m_kind == WindowKind::Consoles;

    auto *picture = new QLabel(home);
    picture->setObjectName(QString::fromLatin1(t.picture));
    picture->setGeometry(tabPageRect(t.pictureLeft, 320, 13500, 7005));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(
        drawnAtTextSize(picture->devicePixelRatio(), [this](qreal ratio) { return homePicture(m_kind, ratio); }));
    // Named by the title drawn in it.
    picture->setAccessibleName(consoles ? QStringLiteral("Dediredo Hoardlin - Consoles")
                                        : QStringLiteral("Dediredo Hoardlin - Handhelds"));

    auto *line = new QFrame(home);
    line->setObjectName(QString::fromLatin1(t.line));
    line->setGeometry(0, tabPageRect(0, 625, 0, 0).top(), twipsToPixels(13440), layoutPixels(2));
    line->setFrameShape(QFrame::NoFrame);
    setColours(line, bgr(t.lineColour), bgr(t.lineColour));

    m_music = new MusicPlayer(m_kind, home, picture);

    auto button = [&](const char *name, const QString &caption, int left, int width, quint32 back) {
        auto *b = new QPushButton(caption, home);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(tabPageRect(left, 320, width, 325));
        setColours(b, bgr(back), bgr(t.text));
        return b;
    };
    QPushButton *switchButton = button(t.switchButton, t.switchCaption, 7320, t.switchWidth, t.back);
    QPushButton *amiibo = button(t.amiiboButton, QStringLiteral("Amiibo Hoardlin"), t.amiiboLeft, 1350,
                                 consoles ? t.amiiboBack : t.back);
    QPushButton *help = button(t.helpButton, QStringLiteral("Help"), 10200, 600, t.back);
    help->setToolTip(QStringLiteral("About / Help"));
    help->setCursor(helpCursor());
    connect(switchButton, &QPushButton::clicked, this, &PlatformWindow::switchRequested);
    connect(amiibo, &QPushButton::clicked, this, &PlatformWindow::amiiboRequested);
    connect(help, &QPushButton::clicked, this, &PlatformWindow::helpRequested);

    m_clock = new QLabel(home);
    m_clock->setObjectName(QStringLiteral("lblClock"));
    m_clock->setGeometry(tabPageRect(10785, 315, 2655, 315));
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setFrameShape(QFrame::Box);
    QFont clockFont(QStringLiteral("Tahoma"));
    clockFont.setPointSizeF(textPoints(9));
    m_clock->setFont(clockFont);
    setColours(m_clock, bgr(t.back), bgr(t.text));
    // Until it is first written; then it is read as the time it shows.
    m_clock->setAccessibleName(QStringLiteral("Clock"));
    m_clock->installEventFilter(this);
}

void PlatformWindow::addCounters(PlatformPage *page)
{
    const LaunchDate *row = launchDate(page->spec().code);
    if (!row)
        return;
    QWidget *tab = page->funFactsTab();
    Counter c;
    c.row = row;
    // The two moments the counter is worked out from: never shown, never
    // reached with Tab, and named for a screen reader that finds them by
    // what the counter says of them.
    c.launchBox = new QLineEdit(tab);
    c.launchBox->setObjectName(row->launchBoxName);
    c.launchBox->hide();
    c.launchBox->setFocusPolicy(Qt::NoFocus);
    c.launchBox->setAccessibleName(spokenText(row->intro));
    c.nowBox = new QLineEdit(tab);
    c.nowBox->setObjectName(row->nowBoxName);
    c.nowBox->hide();
    c.nowBox->setFocusPolicy(Qt::NoFocus);
    c.nowBox->setAccessibleName(QStringLiteral("Today"));
    c.counterLabel = new QLabel(tab);
    c.counterLabel->setObjectName(row->counterLabelName);
    c.counterLabel->setTextFormat(Qt::PlainText);
    c.counterLabel->move(tabPageRect(120, 600, 0, 0).topLeft());
    c.counterLabel->installEventFilter(this);
    if (!row->factLabelName.isEmpty()) {
        c.factLabel = new QLabel(tab);
        c.factLabel->setObjectName(row->factLabelName);
        c.factLabel->setTextFormat(Qt::PlainText);
        c.factLabel->move(tabPageRect(120, 1320, 0, 0).topLeft());
    }
    m_counters.append(c);
}

void PlatformWindow::load()
{
    centreOnScreen(this);
    SeedLaunchCounters();
    m_pages->load();
}

void PlatformWindow::SeedLaunchCounters()
{
    const QDateTime now = clock().now();
    for (Counter &c : m_counters) {
        c.launchBox->setText(c.row->launch);
        c.nowBox->setText(formatMonthDayYear(now));
        c.launch = parseMonthDayYear(c.launchBox->text()).value_or(QDateTime());
        if (c.factLabel)
            showFitted(c.factLabel, forLabel(c.row->factText));
        // Written whole, so that a counter fits the window's font as it is.
        if (c.launch.isValid())
            showFitted(c.counterLabel, forLabel(counterText(*c.row, c.launch, now)));
    }
    showClock(now);
    planNextTick(now);
}

void PlatformWindow::ClockTick()
{
    // One reading of the clock serves the whole tick.
    const QDateTime now = clock().now();
    if (canBeSeen(m_clock))
        showClock(now);
    for (const Counter &c : std::as_const(m_counters)) {
        if (canBeSeen(c.counterLabel))
            showCounter(c, now);
    }
    planNextTick(now);
}

bool PlatformWindow::canBeSeen(const QWidget *widget) const
{
    return widget->isVisible() && !isMinimized();
}

void PlatformWindow::showClock(const QDateTime &now)
{
    const QString text = clockText(now);
    if (m_clock->text() == text)
        return;
    m_clock->setText(text);
    m_clock->setAccessibleName(text.trimmed());
}

void PlatformWindow::showCounter(const Counter &counter, const QDateTime &now)
{
    if (!counter.launch.isValid())
        return;
    const QString text = forLabel(counterText(*counter.row, counter.launch, now));
    if (counter.counterLabel->text() != text)
        showFitted(counter.counterLabel, text);
}

bool PlatformWindow::anyCanBeSeen() const
{
    return canBeSeen(m_clock) || std::any_of(m_counters.cbegin(), m_counters.cend(), [this](const Counter &c) {
               return canBeSeen(c.counterLabel);
           });
}

void PlatformWindow::planNextTick(const QDateTime &now)
{
    if (anyCanBeSeen())
        m_clockTimer->start(1000 - now.time().msec());
    else
        m_clockTimer->stop();
}

// A clock or counter that comes into sight (its window shown or no longer
// minimized, its tab brought to the front) shows the present at once, and
// the ticks go on while it stays in sight; they stop when the last one
// goes out of sight.
bool PlatformWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && !anyCanBeSeen()) {
        m_clockTimer->stop();
    } else if (event->type() == QEvent::Show && canBeSeen(static_cast<QWidget *>(watched))) {
        const QDateTime now = clock().now();
        if (watched == m_clock) {
            showClock(now);
        } else {
            for (const Counter &c : std::as_const(m_counters)) {
                if (c.counterLabel == watched)
                    showCounter(c, now);
            }
        }
        if (!m_clockTimer->isActive())
            planNextTick(now);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hoardlin
