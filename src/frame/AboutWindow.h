#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace hoardlin {

class LinkLabel;
class WebPageView;

// The help window ("About"): the about text, the how-to and update pages of
// the maker's site, and the donation picture. Escape closes it.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QPlainTextEdit *aboutText() const { return m_about; }
    WebPageView *videoPage() const { return m_video; }
    WebPageView *updatePage() const { return m_update; }
    LinkLabel *donateImage() const { return m_donate; }

    static QString aboutTextContent();

private:
    QPlainTextEdit *m_about = nullptr;
    WebPageView *m_video = nullptr;
    WebPageView *m_update = nullptr;
    LinkLabel *m_donate = nullptr;
};

} // namespace hoardlin
