#include "frame/MusicPlayer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include "pages/Accessible.h"
#include "pages/PickCombo.h"
#include "frame/Colours.h"
#include "pages/Twips.h"
#include "imaging/DevicePixels.h"
#include "imaging/PictureLoader.h"
#include "platform/AssetFolders.h"

namespace hoardlin {
namespace {

struct Track {
    QString item;
    QString music;   // under "8-Bit-Music" of the asset folders
    QString picture; // under "Images" of the asset folders
};

const QList<Track> &tracksOf(WindowKind window)
{
    static const QList<Track> consoles = {
        {QStringLiteral("Castlevania II"), QStringLiteral("Castlevania_II.mp3"), QStringLiteral("castlevania_ii.jpg")},
        {QStringLiteral("Journey to Silius"), QStringLiteral("Journey_Title_Theme.mp3"), QStringLiteral("journey.jpg")},
        {QStringLiteral("MegaMan 3"), QStringLiteral("MegaMan_3_Intro_Theme.mp3"), QStringLiteral("megaman3.jpg")},
        {QStringLiteral("Super Mario Bros."), QStringLiteral("Super_Mario_Bros.mp3"), QStringLiteral("mario.jpg")},
        {QStringLiteral("Zelda "), QStringLiteral("Zelda_1_Title_Theme.mp3"), QStringLiteral("zelda1.jpg")},
        {QStringLiteral("Zelda 2"), QStringLiteral("Zelda_2_Title_Theme.mp3"), QStringLiteral("zelda2b.jpg")},
    };
    static const QList<Track> handhelds = {
        {QStringLiteral("Super Mario Land"), QStringLiteral("SuperMarioLand.mp3"), QStringLiteral("Mland.jpg")},
        {QStringLiteral("Kirby: Nightmare in Dreamland"), QStringLiteral("Kirby-o-ocean.mp3"), QStringLiteral("kirby.jpg")},
        {QStringLiteral("Golden Sun"), QStringLiteral("GS-sanctum.mp3"), QStringLiteral("Golden_Sun.jpg")},
        {QStringLiteral("Castlevania: Order of Ecclesia"), QStringLiteral("Castlevania_Ecclesia.mp3"),
         QStringLiteral("castlevania_ds.jpg")},
        {QStringLiteral("Legend of Zelda: Spirit Tracks"), QStringLiteral("The Legend of Zelda-Spirit Tracks.mp3"),
         QStringLiteral("Zelda-Spirit.jpg")},
    };
    return window == WindowKind::Consoles ? consoles : handhelds;
}

// Names and places of the player's controls on each window.
struct PlayerLayout {
    const char *combo, *minus, *mute, *stop, *plus, *cover;
    int comboLeft, comboWidth, minusLeft, coverHeight;
    const char *homeFile;
    quint32 back, text;
    int volumeStep, volumeSteps; // one press moves the volume by step x steps
};

const PlayerLayout &layoutOf(WindowKind window)
{
    static const PlayerLayout consoles = {"Combo2", "Command13", "Command15", "Command16", "Command14", "txtTextEQ",
                                          435, 2415, 2850, 325, "main.jpg", 0xB0B0B0, 0x000000, 10, 1};
    static const PlayerLayout handhelds = {"ComboHmusic", "chkMinus", "chkMute", "chkStop", "chkPlus", "txtText1",
                                           440, 2440, 2880, 300, "main2c.jpg", 0x444A49, 0xFFFFFF, 5, 2};
    return window == WindowKind::Consoles ? consoles : handhelds;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int width,
                        const PlayerLayout &layout)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(tabPageRect(left, 320, width, 325));
    b->setFocusPolicy(Qt::TabFocus);
    setColours(b, bgr(layout.back), bgr(layout.text));
    return b;
}

} // namespace

MusicPlayer::MusicPlayer(WindowKind window, QWidget *homeTab, QLabel *homePicture)
    : QObject(homeTab)
    , m_window(window)
    , m_player(makeMediaPlayer())
    , m_picture(homePicture)
    , m_homeName(homePicture->accessibleName())
{
    setObjectName(QStringLiteral("WindowsMediaPlayer1"));
    const PlayerLayout &layout = layoutOf(window);
    const bool consoles = window == WindowKind::Consoles;

    m_player->setVolume(50);
    m_player->setMuted(false);
    m_player->setLooping(false);

    m_loop = makeButton(homeTab, "chkLoop", QStringLiteral("\u221E"), 10, 460, layout);
    m_loop->setCheckable(true);
    // The sign drawn large and bold, so that its strokes are solid in the
    // button's text colour rather than a faint grey outline.
    QFont signFont = m_loop->font();
    signFont.setPointSizeF(14);
    signFont.setBold(true);
    m_loop->setFont(signFont);
    m_loop->setToolTip(QStringLiteral("Infinite Loop"));
    m_loop->setAccessibleName(QStringLiteral("Play the track again and again"));

    // Only a row picked from the list plays: typed text, Enter or the wheel
    // over the unfocused combo start nothing.
    m_combo = new PickCombo(homeTab);
    m_combo->setObjectName(QString::fromLatin1(layout.combo));
    m_combo->setGeometry(tabPageRect(layout.comboLeft, 320, layout.comboWidth, 315));
    for (const Track &t : tracksOf(window))
        m_combo->addItem(t.item);
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QStringLiteral("Media Player"));
    setColours(m_combo, bgr(layout.back), bgr(layout.text));
    m_combo->setAccessibleName(QStringLiteral("Music"));

    m_minus = makeButton(homeTab, layout.minus, QStringLiteral("-"), layout.minusLeft, 460, layout);
    m_mute = makeButton(homeTab, layout.mute, QStringLiteral("Mute"), 3300, 810, layout);
    m_stop = makeButton(homeTab, layout.stop, QStringLiteral("Stop"), 4030, 810, layout);
    m_plus = makeButton(homeTab, layout.plus, QStringLiteral("+"), 4820, 460, layout);
    m_minus->setAccessibleName(QStringLiteral("Volume down"));
    m_plus->setAccessibleName(QStringLiteral("Volume up"));
    if (consoles) {
        QFont plusFont(QStringLiteral("Tahoma"));
        plusFont.setPointSizeF(textPoints(8.25));
        plusFont.setBold(true);
        m_plus->setFont(plusFont);
        QFont minusFont = plusFont;
        minusFont.setPointSizeF(textPoints(9));
        m_minus->setFont(minusFont);
    } else {
        m_mute->setCheckable(true);
    }

    m_cover = new QLineEdit(homeTab);
    // A black box over the picture: read as the picture it covers, with no
    // text to read or type.
    readAs(m_cover, ReadAs::Picture, QStringLiteral("Picture cover"));
    m_cover->setObjectName(QString::fromLatin1(layout.cover));
    m_cover->setGeometry(tabPageRect(5280, 320, 2055, layout.coverHeight));
    m_cover->setFrame(false);
    setColours(m_cover, Qt::black, Qt::white);
    // It only covers the picture: Tab passes it by.
    m_cover->setFocusPolicy(Qt::NoFocus);

    connect(m_combo, &QComboBox::activated, this, &MusicPlayer::pickTrack);
    connect(m_plus, &QPushButton::clicked, this, [this, &layout] {
        for (int i = 0; i < layout.volumeSteps; ++i)
            stepVolume(layout.volumeStep);
    });
    connect(m_minus, &QPushButton::clicked, this, [this, &layout] {
        for (int i = 0; i < layout.volumeSteps; ++i)
            stepVolume(-layout.volumeStep);
    });
    connect(m_stop, &QPushButton::clicked, this, &MusicPlayer::StopMusic);
    if (consoles)
        connect(m_mute, &QPushButton::clicked, this, &MusicPlayer::toggleMuteButton);
    else
        connect(m_mute, &QPushButton::clicked, this, &MusicPlayer::setMuteBox);
    connect(m_loop, &QPushButton::clicked, this, &MusicPlayer::setLoop);
}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::pickTrack(int row)
{
    const QList<Track> &tracks = tracksOf(m_window);
    if (row < 0 || row >= tracks.size())
        return;
    // The player opens the track itself, streaming it: it is handed the path
    // as walked, with no link in it, once that is known to name a regular
    // file that may be read. A track that is missing or may not be read
    // stays silent.
    QString unread;
    const std::optional<OpenedAsset> track =
        openAsset(findAsset(QStringLiteral("8-Bit-Music/") + tracks[row].music), &unread);
    m_player->setSource(track ? track->path : QString());
    showPicture(tracks[row].picture);
    m_picture->setAccessibleName(QStringLiteral("Picture of ") + tracks[row].item.trimmed());
    m_cover->hide();
}

void MusicPlayer::StopMusic()
{
    m_player->setSource(QString());
    showPicture(QString::fromLatin1(layoutOf(m_window).homeFile));
    m_picture->setAccessibleName(m_homeName);
    m_cover->show();
}

void MusicPlayer::stepVolume(int delta)
{
    m_player->setVolume(qBound(0, m_player->volume() + delta, 100));
}

void MusicPlayer::toggleMuteButton()
{
    const bool wasMuted = m_player->isMuted();
    m_player->setMuted(!wasMuted);
    m_mute->setText(wasMuted ? QStringLiteral("Mute") : QStringLiteral("UnMute"));
}

void MusicPlayer::setMuteBox(bool ticked)
{
    m_player->setMuted(ticked);
    // Ticked, the box is drawn pressed, its face lightened halfway to white as
    // a pressed graphical box is, so that its black caption reads.
    const QColor back = bgr(layoutOf(m_window).back);
    const QColor pressed((back.red() + 255) / 2, (back.green() + 255) / 2, (back.blue() + 255) / 2);
    setColours(m_mute, ticked ? pressed : back, ticked ? QColor(Qt::black) : QColor(Qt::white));
    m_mute->setText(ticked ? QStringLiteral("UnMute") : QStringLiteral("Mute"));
}

void MusicPlayer::setLoop(bool on)
{
    m_player->setLooping(on);
    m_loop->setToolTip(on ? QStringLiteral("Loop On") : QStringLiteral("Loop Off"));
}

void MusicPlayer::showPicture(const QString &fileName)
{
    int width = -1;
    int height = -1;
    const PictureLoadResult loaded =
        LoadPictureScaled(findAsset(QStringLiteral("Images/") + fileName), width, height, Qt::black, false);
    if (loaded.ok())
        m_picture->setPixmap(
            pictureFor(loaded.image, loaded.image.size() * layoutScale(), m_picture->devicePixelRatio()));
}

} // namespace hoardlin
