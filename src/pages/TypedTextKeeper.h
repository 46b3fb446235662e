#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"

class QTextDocument;

namespace hoardlin {

// Keeps the text typed into one view and not saved (see KeptTexts.h) within
// a few seconds of the typing, so that a crash, a kill or a power cut does
// not take it, and lets it go once the view shows its file again (saved,
// or shown afresh because the user let the text go). Text kept by an
// earlier run stays until the start has asked about it: a keeper removes
// only what it kept itself, or what the start gave it (adopt). Ending the
// program, or destroying the view, removes nothing: only the user's Save or
// their No lets kept text go.
class TypedTextKeeper : public QObject {
    Q_OBJECT
public:
    // `view` names the view by its file ("NES.txt", "NESstuff.txt",
    // "Amiibo.txt"); `unsaved` tells whether it holds text its file does
    // not, `text` gives that text as the view would save it, `shown` what
    // its file held when the view last showed it (nothing where that is not
    // known), kept with the text.
    TypedTextKeeper(QTextDocument *document, QString view, std::function<bool()> unsaved,
                    std::function<QString()> text, std::function<std::optional<FileStamp>()> shown,
                    QObject *parent);

    const QString &view() const { return m_view; }

    // The view shows its file again: what was kept goes now.
    void settle();
    // The user let the text go: what was kept goes now.
    void drop();
    // Keeps at once what waits to be kept (the session is ending); where the
    // program ends without a word (a signal), a keep that fails is not told
    // (`quietly`).
    void keepNow(bool quietly = false);
    // Keeps the view's text at once and lets it be: it stays kept once the
    // view shows its file again, for the next start to offer back. False,
    // with why in *reason, where it could not be kept.
    bool setAside(QString *reason);
    // Text kept by an earlier run, now shown in the view: this keeper keeps
    // the view's text under that name from now on, and lets it go as its own.
    void adopt(const QString &name);

    // How long after a change the text is kept.
    static constexpr int kDelayMs = 2000;

private:
    void keep(bool quietly = false);

    QString m_view;
    std::function<bool()> m_unsaved;
    std::function<QString()> m_text;
    std::function<std::optional<FileStamp>()> m_shown;
    QTimer m_timer;
    // The kept file, where this keeper has one, and what it holds.
    QString m_name;
    ShownText m_kept;
    QTextDocument *m_document;
};

} // namespace hoardlin
