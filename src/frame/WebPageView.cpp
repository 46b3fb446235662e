/*
 * Shows a web page as plain text in a read-only text browser. navigate fetches only http or https
 * addresses, lets each redirect step through only to the same host (or from http to https on it),
 * and aborts past a size limit. finished turns a text reply into plain text through pageText,
 * which drops hidden blocks, comments and tags and decodes common entities; any failure clears the
 * view. The focus policy follows whether the document holds anything.
 */
#include "frame/WebPageView.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace hoardlin {
namespace {
// Downloads past this many bytes are aborted, and finished reads at most this many, so 512 KiB
// caps what gets parsed.
constexpr qint64 kMaxPageBytes = 512 * 1024;
// Given to each request as its transfer timeout in milliseconds.
constexpr int kTimeoutMs = 20000;

// Where the first closing tag of the name ("</name", blanks, ">", in any
// case) at or after `from` ends, or -1.
qsizetype closingTagEnd(const QString &html, const QString &name, qsizetype from)
{
    // The search is for "</script", say; "</scripts>" is still refused, because the next non-blank
    // character must be '>'.
    const QString start = QStringLiteral("</") + name;
    // Each miss searches again one character on, so "</style x>" is passed over and a later
    // "</style >" is found.
    for (qsizetype at = html.indexOf(start, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(start, at + 1, Qt::CaseInsensitive)) {
        qsizetype i = at + start.size();
        while (i < html.size() && html.at(i).isSpace())
            ++i;
        if (i < html.size() && html.at(i) == QLatin1Char('>'))
            return i + 1;
    }
    return -1;
}

// The page without its hidden blocks: a script, style, head … from its
// opening tag to the first closing tag of the same name. An opening tag
// without a closing one stays (its tag goes with the other tags). The page
// is read through a few times at most, however many openings it holds: the
// openings in one pass, and a name found unclosed is not looked for again.
QString withoutHiddenBlocks(const QString &html)
{
    // The \b keeps "<header>" from counting as a head block, while "<head lang=x>" still matches.
    static const QRegularExpression opening(QStringLiteral("<(script|style|head|noscript|iframe|object)\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out;
    QStringList unclosed;
    qsizetype pos = 0;
    auto it = opening.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch open = it.next();
        if (open.capturedStart() < pos)
            continue; // inside a block already dropped
        const QString name = open.captured(1).toLower();
        // A name that found no closing tag from an earlier opening finds none after a later one
        // either, since that search ran on to the end of the page.
        if (unclosed.contains(name))
            continue;
        const qsizetype end = closingTagEnd(html, name, open.capturedEnd());
        if (end < 0) {
            unclosed.append(name);
            continue;
        }
        // Keeps the text between the previous block's end and this opening.
        out += QStringView(html).mid(pos, open.capturedStart() - pos);
        pos = end;
    }
    out += QStringView(html).mid(pos);
    return out;
}
} // namespace

WebPageView::WebPageView(const QString &objectName, QWidget *parent)
    : QTextBrowser(parent)
    , m_network(new QNetworkAccessManager(this))
{
    setObjectName(objectName);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setTabChangesFocus(true);
    // Tab stops at the page only while it shows something to read.
    const Qt::FocusPolicy focusWhenShowing = focusPolicy();
    // Starts unfocusable because the document starts empty; the lambda gives back the saved policy
    // once text arrives.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTextEdit::textChanged, this, [this, focusWhenShowing] {
        setFocusPolicy(document()->isEmpty() ? Qt::NoFocus : focusWhenShowing);
    });
    // With user-verified redirects, Qt follows a redirect only after redirectAllowed is emitted,
    // so the lambda in navigate decides each one.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(m_network, &QNetworkAccessManager::finished, this, &WebPageView::finished);
}

void WebPageView::navigate(const QUrl &url)
{
    // Other schemes, such as file, are ignored: no request is made and no signal follows.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    // Each step of a redirect chain is judged from the address before it.
    connect(reply, &QNetworkReply::redirected, reply, [reply, from = url](const QUrl &to) mutable {
        if (!followsRedirect(from, to)) {
            reply->abort();
            return;
        }
        from = to;
        emit reply->redirectAllowed();
    });
    // Aborting ends the reply with an error, so finished clears the view.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPageBytes)
            reply->abort();
    });
}

void WebPageView::finished(QNetworkReply *reply)
{
    // deleteLater keeps the reply usable until this method returns.
    reply->deleteLater();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // A missing content type is accepted; one such as "image/png" clears the view.
    if (reply->error() != QNetworkReply::NoError || (!type.isEmpty() && !type.startsWith(QLatin1String("text/")))) {
        clear();
        return;
    }
    const QByteArray body = reply->read(kMaxPageBytes);
    setPlainText(pageText(QString::fromUtf8(body)));
    emit documentComplete();
}

bool WebPageView::followsRedirect(const QUrl &from, const QUrl &to)
{
    // Redirects to another host, or to one with an empty host, are refused.
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0 || to.host().isEmpty())
        return false;
    const QString http = QStringLiteral("http");
    const QString https = QStringLiteral("https");
    if (from.scheme() == to.scheme())
        return (from.scheme() == http || from.scheme() == https)
            && from.port(from.scheme() == http ? 80 : 443) == to.port(to.scheme() == http ? 80 : 443);
    // A change of scheme passes only from http to https, and ports are not compared then.
    return from.scheme() == http && to.scheme() == https;
}

QVariant WebPageView::loadResource(int, const QUrl &)
{
    // An empty variant means no image or other resource the text names is ever loaded.
    return {};
}

QString WebPageView::pageText(const QString &html)
{
    QString text = withoutHiddenBlocks(html);
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/h[1-6]|/li|/tr|/title)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]{1,6});"));
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n\\s*\\n+"));
    // Comments go first, so that tags inside them do not become line breaks.
    text.remove(comments);
    text.replace(QLatin1Char('\r'), QString());
    // Block ends become newlines before the remaining tags are deleted.
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);

    QString decoded;
    qsizetype last = 0;
    auto it = numeric.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        decoded += text.mid(last, m.capturedStart() - last);
        bool ok = false;
        // "&#65;" reads as decimal 65 and "&#x41;" as hexadecimal 0x41, both 'A'. Codes below 0x20
        // or unprintable ones are dropped along with their reference.
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        if (ok && code >= 0x20 && code <= 0x10FFFF && QChar::isPrint(char32_t(code)))
            decoded += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        last = m.capturedEnd();
    }
    decoded += text.mid(last);

    decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Three or more newlines, with blanks between them, shrink to a single blank line.
    decoded.replace(blankLines, QStringLiteral("\n\n"));
    return decoded.trimmed();
}

} // namespace hoardlin
