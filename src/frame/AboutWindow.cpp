/*
 * Builds the help window: a fixed-size canvas, laid out in twips, holding four captioned frames
 * with the program's text, a how-to page, an update notice, and a donating note beside a clickable
 * picture. makeFrame gives each frame its name, place and caption colours. The constructor fills
 * the frames, hands the canvas to holdCanvas, binds Escape to closing, and only at its end points
 * the two page views at their addresses. aboutTextContent supplies the program's text as one fixed
 * string.
 */
#include "frame/AboutWindow.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>

#include "collection/PageSpec.h"
#include "frame/Colours.h"
#include "frame/Fonts.h"
#include "frame/LinkLabel.h"
#include "frame/Pictures.h"
#include "pages/Twips.h"
#include "frame/WebAddresses.h"
#include "frame/WebPageView.h"
#include "pages/Accessible.h"
#include "pages/ProgramIcon.h"
#include "pages/ScreenFit.h"

namespace hoardlin {
namespace {

// A frame that is a child of `parent`, which owns it, named `name` and set at `place`, which is
// already in pixels. Each caller sets the frame's font itself once it is made.
QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(place);
    // A styled frame no longer hands its font down: what it holds is given
    // the font it would have had. The red caption stands on the button face
    // it was chosen for, whatever the colour scheme.
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; background-color: %2; }")
                             .arg(kTextRed.name(), kDrawnOnFace.name()));
    return frame;
}

} // namespace


// CustomizeWindowHint with only these hints leaves out the maximize button, so the window offers
// no size but the canvas's.
AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    readAs(this, ReadAs::Window);
    useNarrowFallbackFaces();
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Help / About"));
    setWindowIcon(programIcon());
    auto *canvas = new QWidget(this);
    // The frames tile this canvas in two columns, ending at 120+5055 = 5175 and 5280+8055 = 13335,
    // and two rows, ending at 120+5415 = 5535 and 5640+1095 = 6735. All of them fall inside 13440
    // by 6870, with margins of 105 to 135 twips.
    canvas->setFixedSize(twipsToPixels(13440), twipsToPixels(6870));
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPointSizeF(textPoints(8.25));
    setFont(windowFont);
    QFont sansSerif(QStringLiteral("MS Sans Serif"));
    sansSerif.setPointSizeF(textPoints(8.25));

    // The frame's own font is set as well as the font of what it holds, since the style sheet
    // stops the frame handing its font down.
    QGroupBox *about = makeFrame(canvas, "FraAbout", QStringLiteral("About"), twipsRect(120, 120, 5055, 5415));
    about->setFont(sansSerif);
    m_about = new QPlainTextEdit(about);
    m_about->setObjectName(QStringLiteral("txtProgramName"));
    // Placed inside the frame, below its caption: 240 twips down, and 120 in from each side of the
    // 5055-wide frame.
    m_about->setGeometry(twipsRect(120, 240, 4815, 5055));
    m_about->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_about->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_about->setFont(sansSerif);
    setColours(m_about, bgr(0xC0C0C0), Qt::black);
    m_about->setTabChangesFocus(true);
    m_about->setAccessibleName(QStringLiteral("About Dediredo Hoardlin"));
    m_about->setPlainText(aboutTextContent());

    QGroupBox *video = makeFrame(canvas, "FraVideo", QStringLiteral("Video"), twipsRect(5280, 120, 8055, 5415));
    video->setFont(sansSerif);
    m_video = new WebPageView(QStringLiteral("WebBrowser2"), video);
    m_video->setGeometry(twipsRect(120, 240, 7815, 5055));
    m_video->setFont(sansSerif);
    m_video->setAccessibleName(QStringLiteral("How-to page"));

    QGroupBox *update =
        makeFrame(canvas, "FraUpdateNotifier", QStringLiteral("Update Notifier"), twipsRect(120, 5640, 5055, 1095));
    // This view takes the window's font, unlike the how-to view, which takes the frame's.
    m_update = new WebPageView(QStringLiteral("WebBrowser5"), update);
    m_update->setGeometry(twipsRect(120, 240, 4815, 735));
    m_update->setFont(windowFont);
    m_update->setAccessibleName(QStringLiteral("Update notice"));

    QGroupBox *donate = makeFrame(canvas, "FraDonate", QStringLiteral("Donate"), twipsRect(5280, 5640, 8055, 1095));
    auto *ifYou = new QPlainTextEdit(donate);
    ifYou->setObjectName(QStringLiteral("txtIfYou"));
    // Down to the frame's edge, a few pixels below the design's: the face
    // that stands in for the design font needs them for its four lines.
    ifYou->setGeometry(twipsRect(120, 240, 6135, 810));
    ifYou->setFont(windowFont);
    ifYou->setFrameShape(QFrame::NoFrame);
    // With no frame and no margin, the four lines start at the widget's corner and use all of its
    // 810-twip height.
    ifYou->document()->setDocumentMargin(0);
    ifYou->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ifYou->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColours(ifYou, palette().color(QPalette::Button), palette().color(QPalette::ButtonText));
    ifYou->setTabChangesFocus(true);
    ifYou->setAccessibleName(QStringLiteral("About donating"));
    ifYou->setPlainText(QStringLiteral("If you like this program consider donating by clicking the donate button on "
                                       "the right.\n\nThank You!\n"));
    // The text's closing line end starts no line of its own on the screen:
    // a scroll bar shows only where the words do not fit.
    if (QTextBlock last = ifYou->document()->lastBlock(); last.text().isEmpty() && last.previous().isValid()) {
        last.setVisible(false);
        // Hiding a block does not lay the text out again by itself. Without this, the empty line
        // keeps its space and the scroll range still counts it.
        ifYou->document()->markContentsDirty(last.position(), last.length());
    }

    m_donate = new LinkLabel(QStringLiteral("Image5"), web::kDonate, donate);
    m_donate->setGeometry(twipsRect(6240, 160, 1755, 870));
    // Drawn for the label's device pixel ratio, so the picture stays sharp on screens that scale.
    m_donate->setPixmap(drawnAtTextSize(m_donate->devicePixelRatio(), donatePicture));
    m_donate->setToolTip(QStringLiteral("Click to Donate!"));
    m_donate->setCursor(donateCursor());
    m_donate->setAccessibleName(QStringLiteral("Donate"));

    // Done only after every frame and widget is on the canvas.
    holdCanvas(this, canvas);

    // Escape closes the window, as it closes a help window on the desktop.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Navigating comes last, once both views are placed and sized inside their frames.
    m_video->navigate(QUrl(web::kHowToPage));
    m_update->navigate(QUrl(web::kUpdatePage));
}

// Returns the same fixed text on each call. The constructor puts it into the grey text box in the
// About frame, where it scrolls up and down, since lines wrap and there is no sideways scroll bar.
QString AboutWindow::aboutTextContent()
{
    return QStringLiteral(
        "Dediredo Hoardlin v2.3\n"
        "by Quillfen\n"
        "\n"
        "Dediredo Hoardlin keeps a list of the games you own for each platform. Pick a game from the list on a "
        "platform's tab, tick at most one box for its condition (cartridge or disc only, with manual, with box or "
        "case, complete, sealed), type a note if you like and press \"Add To Collection\". Your list is kept in "
        "order and shows how many games you have. You can edit the list by hand and press \"Save Changes\", keep "
        "notes on your systems and accessories, make and restore backups, print your list or save it to your "
        "phone or PC. Amiibo figures have a window of their own.\n"
        "\n"
        "The video guide and the update notice on this window need an internet connection.\n"
        "\n"
        "This program is provided as is, without warranty of any kind. You use it at your own risk; the author "
        "is not liable for any loss or damage that comes from its use.\n"
        "\n"
        "Thank you for using Dediredo Hoardlin.\n"
        "Happy collecting!");
}

} // namespace hoardlin
