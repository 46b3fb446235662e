#pragma once

#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace hoardlin {

// A small page view for the help window: fetches one web page (http or https
// GET only, redirects only within the same site) and shows its text, without
// scripts, pictures, links or scroll bars. A page that cannot be fetched, or
// that is not text, leaves the view empty; an empty view takes no focus.
class WebPageView : public QTextBrowser {
    Q_OBJECT
public:
    explicit WebPageView(const QString &objectName, QWidget *parent = nullptr);

    void navigate(const QUrl &url);

    // The readable text of an HTML page: scripts, styles and tags removed,
    // common character references decoded.
    static QString pageText(const QString &html);

    // Whether a redirect is followed: on the same host only, to the same
    // scheme and port, or from http up to https. Never down to http, never
    // to another host.
    static bool followsRedirect(const QUrl &from, const QUrl &to);

signals:
    void documentComplete();

protected:
    // Nothing is ever loaded from a page's references (no pictures, no files).
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void finished(QNetworkReply *reply);

    QNetworkAccessManager *m_network = nullptr;
};

} // namespace hoardlin
