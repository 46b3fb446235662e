/*
 * Checks the music part of the platform windows: the volume, mute, loop and stop buttons, track
 * picking from the combo box along with its picture, and tracks that can't be read. The window's
 * player is reached through test::recording as a RecordingMediaPlayer, which keeps each volume and
 * source it is given, and the tests compare those lists. Tracks are written by addTrack into the
 * installation folder's 8-Bit-Music before the window is built. init gives each test a fresh data
 * home and world, window() replaces the current window, and cleanup destroys the window before the
 * world and home.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QAudioOutput>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <sys/stat.h>

#include "AssetPlaces.h"
#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "frame/MusicPlayer.h"
#include "frame/PlatformWindow.h"
#include "platform/ToolkitEnvironment.h"

using namespace hoardlin;

class TestMusicPlayer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void volumeSteps_data();
    void volumeSteps();
    void consoleMuteButtonFollowsThePlayer();
    void handheldMuteBoxKeepsItsState();
    void loopBox();
    void trackPickPlaysAndShowsItsPicture();
    void typedTextPlaysNothing();
    void missingPicturesKeepThePreviousOne();
    void stopWithNothingPlaying();
    void theUsersOwnTrackPlays();
    void aTrackThatMayNotBeReadStaysSilent_data();
    void aTrackThatMayNotBeReadStaysSilent();

private:
    // A track in the installation folder's "8-Bit-Music"; its path as the
    // player is handed it, with no link in it.
    QString addTrack(const QString &name) const
    {
        // Returns an empty path if the folder can't be made or the file can't be written, and
        // otherwise the canonical path the player's source is compared with.
        const QString folder = m_world->install.path() + QStringLiteral("/8-Bit-Music/");
        if (!QDir().mkpath(folder) || !test::writeBytes(folder + name, test::shortWav()))
            return {};
        return QFileInfo(folder + name).canonicalFilePath();
    }
    PlatformWindow *window(WindowKind kind)
    {
        // Replacing the unique pointer destroys the previous window, so widgets found in it must
        // be looked up again afterwards.
        m_window = std::make_unique<PlatformWindow>(kind);
        return m_window.get();
    }
    // Reads the player of whichever window was made last; window() must have been called first,
    // since m_window starts empty.
    RecordingMediaPlayer *player() { return test::recording(m_window->music()->player()); }
    QPushButton *button(const char *name) { return m_window->findChild<QPushButton *>(QString::fromLatin1(name)); }

    std::unique_ptr<test::TempDataHome> m_home;
    std::unique_ptr<test::FrameWorld> m_world;
    std::unique_ptr<PlatformWindow> m_window;
};

void TestMusicPlayer::init()
{
    m_home = std::make_unique<test::TempDataHome>();
    m_world = std::make_unique<test::FrameWorld>();
}

void TestMusicPlayer::cleanup()
{
    m_window.reset();
    m_world.reset();
    m_home.reset();
}

// Each row gives the window, the button's object name, the starting volume and every volume one
// press sets. A console press sets one step of 10, a handheld press two steps of 5, and both clamp
// to 0..100: handheld minus from 7 gives 2 then 0, plus from 97 gives 100 twice.
void TestMusicPlayer::volumeSteps_data()
{
    QTest::addColumn<bool>("consoles");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("volumes"); // every volume set by one press

    QTest::newRow("console + from 50") << true << "Command14" << 50 << QList<int>{60};
    QTest::newRow("console - from 50") << true << "Command13" << 50 << QList<int>{40};
    QTest::newRow("console + stops at 100") << true << "Command14" << 95 << QList<int>{100};
    QTest::newRow("console - stops at 0") << true << "Command13" << 4 << QList<int>{0};
    QTest::newRow("handheld + from 50, two steps") << false << "chkPlus" << 50 << QList<int>{55, 60};
    QTest::newRow("handheld - from 50, two steps") << false << "chkMinus" << 50 << QList<int>{45, 40};
    QTest::newRow("handheld + stops at 100") << false << "chkPlus" << 97 << QList<int>{100, 100};
    QTest::newRow("handheld - stops at 0") << false << "chkMinus" << 7 << QList<int>{2, 0};
}

void TestMusicPlayer::volumeSteps()
{
    QFETCH(bool, consoles);
    QFETCH(QString, button);
    QFETCH(int, start);
    QFETCH(QList<int>, volumes);
    window(consoles ? WindowKind::Consoles : WindowKind::Handhelds);
    // A new window starts its player at 50.
    QCOMPARE(player()->volume(), 50);
    player()->setVolume(start);
    // Cleared after setting the start, so the list holds only what the press sets.
    player()->volumesSet.clear();
    QPushButton *b = m_window->findChild<QPushButton *>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(player()->volumesSet, volumes);
    // The button doesn't stay checked after a press.
    QVERIFY(!b->isChecked());
}

void TestMusicPlayer::consoleMuteButtonFollowsThePlayer()
{
    window(WindowKind::Consoles);
    // Command15 is the console mute button; its text names what the next click will do.
    QPushButton *mute = button("Command15");
    QCOMPARE(mute->text(), QStringLiteral("Mute"));
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(player()->isMuted());
    QCOMPARE(mute->text(), QStringLiteral("UnMute"));
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(!player()->isMuted());
    QCOMPARE(mute->text(), QStringLiteral("Mute"));
}

void TestMusicPlayer::handheldMuteBoxKeepsItsState()
{
    window(WindowKind::Handhelds);
    QPushButton *mute = button("chkMute");
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(mute->isChecked());
    QVERIFY(player()->isMuted());
    QCOMPARE(mute->text(), QStringLiteral("UnMute"));
    // While muted the handheld box stays checked with black text; unmuting unchecks it and turns
    // the text white.
    QCOMPARE(mute->palette().color(QPalette::ButtonText), QColor(Qt::black));
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(!mute->isChecked());
    QVERIFY(!player()->isMuted());
    QCOMPARE(mute->text(), QStringLiteral("Mute"));
    QCOMPARE(mute->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

void TestMusicPlayer::loopBox()
{
    for (WindowKind kind : {WindowKind::Consoles, WindowKind::Handhelds}) {
        window(kind);
        QPushButton *loop = button("chkLoop");
        // The tooltip starts as Infinite Loop, then reads Loop On or Loop Off after each click, so
        // the starting text differs from the off text.
        QCOMPARE(loop->toolTip(), QStringLiteral("Infinite Loop"));
        QTest::mouseClick(loop, Qt::LeftButton);
        QVERIFY(loop->isChecked());
        QVERIFY(player()->isLooping());
        QCOMPARE(loop->toolTip(), QStringLiteral("Loop On"));
        QTest::mouseClick(loop, Qt::LeftButton);
        QVERIFY(!player()->isLooping());
        QCOMPARE(loop->toolTip(), QStringLiteral("Loop Off"));
    }
}

void TestMusicPlayer::trackPickPlaysAndShowsItsPicture()
{
    // The two pictures have different sizes, so the size of the shown pixmap tells which one was
    // loaded.
    m_world->addPicture(QStringLiteral("zelda1.jpg"), 40, 30);
    m_world->addPicture(QStringLiteral("Zelda-Spirit.jpg"), 50, 20);

    const QString zelda = addTrack(QStringLiteral("Zelda_1_Title_Theme.mp3"));
    const QString spirit = addTrack(QStringLiteral("The Legend of Zelda-Spirit Tracks.mp3"));

    window(WindowKind::Consoles);
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("Combo2"));
    QCOMPARE(combo->currentText(), QStringLiteral("Media Player"));
    // Row 4 of the console combo reads Zelda with a trailing space, and the combo first shows
    // Media Player.
    QCOMPARE(combo->itemText(4), QStringLiteral("Zelda "));
    QLineEdit *cover = m_window->music()->coverBox();
    // The cover box is shown before anything plays and hidden once a track starts.
    QVERIFY(cover->isVisibleTo(m_window.get()) || !cover->isHidden());
    // The activated signal is emitted directly, as a pick from the list would emit it.
    emit combo->activated(4);
    QCOMPARE(player()->source(), zelda);
    QVERIFY(cover->isHidden());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("Image4"))->pixmap().size(), QSize(40, 30));

    window(WindowKind::Handhelds);
    combo = m_window->findChild<QComboBox *>(QStringLiteral("ComboHmusic"));
    emit combo->activated(4);
    QCOMPARE(player()->source(), spirit);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("ImageHhoardlin"))->pixmap().size(), QSize(50, 20));
    // The player is handed nothing more and keeps its one source.
    emit combo->activated(5); // no such row
    QCOMPARE(player()->sources.size(), 1);
}

void TestMusicPlayer::typedTextPlaysNothing()
{
    const QString journey = addTrack(QStringLiteral("Journey_Title_Theme.mp3"));
    window(WindowKind::Consoles);
    m_window->show();
    m_window->activateWindow();
    // Typed keys reach the combo's line edit only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("Combo2"));
    combo->setFocus();
    combo->lineEdit()->selectAll();
    // Typed text, then Return on the combo and the number pad's Enter on its line edit, must not
    // play a matching track.
    QTest::keyClicks(combo, QStringLiteral("Zelda 2"));
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Enter);
    // Leaving the field with a track's name typed, and the wheel over the
    // combo once it has lost the focus, play nothing either.
    button("Command16")->setFocus();
    QTRY_VERIFY(!combo->hasFocus());
    const QPointF centre = QRectF(combo->rect()).center();
    // One notch down (-120 eighths of a degree) at the combo's centre, sent straight to it.
    QWheelEvent wheel(centre, combo->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QVERIFY(player()->sources.isEmpty());
    QCOMPARE(combo->currentText(), QStringLiteral("Zelda 2"));
    // Nothing played, the typed text stays, and the list keeps its six rows, so Return added no
    // typed entry.
    QCOMPARE(combo->count(), 6);

    // A track chosen in the open list plays.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    // A real click at the centre of row 1 in the list viewport plays the Journey track once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(combo->model()->index(1, 0)).center());
    QCOMPARE(player()->sources, QList<QString>{journey});
}

void TestMusicPlayer::missingPicturesKeepThePreviousOne()
{
    // Castlevania_II is track 0 here and has no picture file.
    QVERIFY(!addTrack(QStringLiteral("Castlevania_II.mp3")).isEmpty());
    window(WindowKind::Consoles);
    auto *picture = m_window->findChild<QLabel *>(QStringLiteral("Image4"));
    // cacheKey identifies the pixmap data, so an equal key means the label still shows the very
    // same picture.
    const qint64 stored = picture->pixmap().cacheKey();
    QCOMPARE(picture->pixmap().size(), QSize(900, 467));
    m_window->music()->pickTrack(0); // its picture is missing
    QCOMPARE(picture->pixmap().cacheKey(), stored);
    QVERIFY(!player()->source().isEmpty());
    // Stopping clears the source, and with no home picture file the label again keeps what it
    // shows.
    m_window->music()->StopMusic(); // so is the home picture file
    QCOMPARE(picture->pixmap().cacheKey(), stored);
    QVERIFY(player()->source().isEmpty());
}

void TestMusicPlayer::stopWithNothingPlaying()
{
    // A 64 x 48 home picture for the handheld window; its size shows that the home picture came
    // back.
    m_world->addPicture(QStringLiteral("main2c.jpg"), 64, 48);
    window(WindowKind::Handhelds);
    m_window->music()->coverBox()->hide();
    // Stop with nothing playing still hands the player one empty source and shows the cover box
    // again.
    QTest::mouseClick(button("chkStop"), Qt::LeftButton);
    QVERIFY(!button("chkStop")->isChecked());
    QCOMPARE(player()->sources, QList<QString>{QString()});
    QVERIFY(!m_window->music()->coverBox()->isHidden());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("ImageHhoardlin"))->pixmap().size(), QSize(64, 48));
}

void TestMusicPlayer::theUsersOwnTrackPlays()
{
    // The user's track and its picture, in the user's data home, before the
    // installed ones; the player is handed the user's file, and it plays.
    const test::AssetPlaces places;
    const QString track = QStringLiteral("8-Bit-Music/Zelda_2_Title_Theme.mp3");
    // The same relative path in the data home and in the installation; the home copy must win.
    QVERIFY(places.put(QStringLiteral("home"), track, test::shortWav()));
    QVERIFY(places.put(QStringLiteral("install"), track, test::shortWav()));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(QDir().mkpath(places.folder(QStringLiteral("home")) + QStringLiteral("/Images")));
    // A red 40 x 30 image saved as PNG under a .jpg name, while the installed picture of that name
    // is empty, so a red 40 x 30 picture can only come from the home copy.
    QVERIFY(picture.save(places.folder(QStringLiteral("home")) + QStringLiteral("/Images/zelda2b.jpg"), "PNG"));
    QVERIFY(places.put(QStringLiteral("install"), QStringLiteral("Images/zelda2b.jpg"), QByteArray()));

    window(WindowKind::Consoles);
    // Track 5 of the console list is the Zelda 2 track here.
    m_window->music()->pickTrack(5);
    const QString played = player()->source();
    // Compared by canonical path, so links in the temporary folders don't matter.
    QCOMPARE(played, QFileInfo(places.folder(QStringLiteral("home")) + QLatin1Char('/') + track).canonicalFilePath());
    const QImage shown = m_window->findChild<QLabel *>(QStringLiteral("Image4"))->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(40, 30));
    QCOMPARE(shown.pixelColor(20, 15), QColor(Qt::red));

    // What the player was handed loads in the media back end the program
    // uses (set as the program sets it: see main()).
    QAudioOutput output;
    QMediaPlayer real;
    real.setAudioOutput(&output);
    real.setSource(QUrl::fromLocalFile(played));
    // Waits up to 20 s for the file to load or for an error; the error check after it tells which
    // one ended the wait.
    QTRY_VERIFY_WITH_TIMEOUT(real.mediaStatus() == QMediaPlayer::LoadedMedia || real.error() != QMediaPlayer::NoError,
                             20000);
    QCOMPARE(real.error(), QMediaPlayer::NoError);
    // Stopped before the player and output go out of scope.
    real.stop();
}

void TestMusicPlayer::aTrackThatMayNotBeReadStaysSilent_data()
{
    QTest::addColumn<QString>("kind");
    // Three kinds of unreadable track under the name Super_Mario_Bros.mp3: none anywhere, a named
    // pipe that would block a reader with no writer, and a folder.
    QTest::newRow("missing everywhere") << "missing";
    QTest::newRow("a pipe, not waited on") << "pipe";
    QTest::newRow("a folder") << "folder";
}

void TestMusicPlayer::aTrackThatMayNotBeReadStaysSilent()
{
    QFETCH(QString, kind);
    const QString folder = m_world->install.path() + QStringLiteral("/8-Bit-Music/");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("Super_Mario_Bros.mp3");
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    // A readable track that is playing when the bad one is picked.
    const QString playing = addTrack(QStringLiteral("Castlevania_II.mp3"));
    window(WindowKind::Consoles);
    m_window->music()->pickTrack(0);
    // Track 0 plays Castlevania_II first; picking 3, the unreadable one, must stop it without
    // hanging on the file.
    m_window->music()->pickTrack(3);
    // What played before stops, and nothing takes its place.
    QCOMPARE(player()->sources, (QList<QString>{playing, QString()}));
    // The cover box stays hidden after the failed pick.
    QVERIFY(m_window->music()->coverBox()->isHidden());
}

// As the program starts: the toolkit's environment, the media back end's
// choice among it, set before the application object.
int main(int argc, char *argv[])
{
    // Sets the same environment the program sets, before QApplication reads it.
    setTheToolkitsEnvironment();
    QApplication app(argc, argv);
    // Fonts are sized at 96 DPI whatever the screen, so sizes match from machine to machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMusicPlayer test;
    // Records this source's folder so QFINDTESTDATA can find files beside it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_musicplayer.moc"
