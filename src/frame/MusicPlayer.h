#pragma once

#include <memory>

#include <QObject>

#include "collection/PageSpec.h"
#include "platform/MediaPlayer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hoardlin {

// The music player of a platform window's home tab: a track combo, volume
// down and up, mute, stop, loop, the cover box over the home picture, and the
// home picture that shows the picked track's picture while it plays.
class MusicPlayer : public QObject {
    Q_OBJECT
public:
    // Builds the controls on the home tab, at their places, over the home
    // picture that the window made.
    MusicPlayer(WindowKind window, QWidget *homeTab, QLabel *homePicture);
    ~MusicPlayer() override;

    MediaPlayer *player() const { return m_player.get(); }
    QComboBox *trackCombo() const { return m_combo; }
    QLabel *homePicture() const { return m_picture; }
    QLineEdit *coverBox() const { return m_cover; }

    // Stops the music and shows the window's home picture file and the cover
    // box again.
    void StopMusic();

    // One track pick (a row of the list; anything else does nothing).
    void pickTrack(int row);

private:
    void stepVolume(int delta);
    void toggleMuteButton();
    void setMuteBox(bool ticked);
    void setLoop(bool on);
    void showPicture(const QString &relativePath);

    WindowKind m_window;
    std::unique_ptr<MediaPlayer> m_player;
    QComboBox *m_combo = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_mute = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_loop = nullptr;
    QLineEdit *m_cover = nullptr;
    QLabel *m_picture = nullptr;
    // What a screen reader calls the home picture while no track plays.
    QString m_homeName;
};

} // namespace hoardlin
