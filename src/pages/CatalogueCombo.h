#pragma once

#include <QImage>

#include "pages/PickCombo.h"

namespace hoardlin {

// A page's catalogue: a drop-down list of rows whose text the user may also
// type into. It is never sorted, a row's position is its key for the box art,
// typed text never becomes a row and never picks one. Holds the platform's
// stored rows; the window load appends the extra rows after them.
class CatalogueCombo : public PickCombo {
    Q_OBJECT
public:
    CatalogueCombo(const QString &platformCode, const QString &initialText, QWidget *parent = nullptr);

    // Appends the platform's extra rows after the stored ones; a second call
    // starts again from the stored rows, so they never stand twice. The text
    // shown stays as it is.
    void appendExtraRows();
    int storedRowCount() const { return m_storedRows; }

signals:
    // A row was picked (again or anew) and has a picture of its own.
    void boxArtPicked(const QImage &image);

private:
    void onActivated(int position);

    QString m_code;
    int m_storedRows = 0;
};

} // namespace hoardlin
