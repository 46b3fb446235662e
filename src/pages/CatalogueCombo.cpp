#include "pages/CatalogueCombo.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include "catalogue/Catalogue.h"
#include "pages/ButtonLook.h"
#include "collection/PageSpec.h"

namespace hoardlin {

CatalogueCombo::CatalogueCombo(const QString &platformCode, const QString &initialText, QWidget *parent)
    : PickCombo(parent)
    , m_code(platformCode)
{
    setMaxVisibleItems(30);
    // Long rows are cut at their end, as a list as wide as the combo shows them.
    view()->setTextElideMode(Qt::ElideRight);
    // Silver, with the black text that goes with it, in its field and its
    // button alike.
    setBackAndText(this, QPalette::Base, kSilver);
    setBackAndText(this, QPalette::Button, kSilver);
    lineEdit()->setPalette(palette());

    if (const Catalogue *catalogue = catalogueFor(platformCode)) {
        addItems(catalogue->storedRows);
        m_storedRows = count();
    }
    // Filling selects row 0: the text shown is the initial one.
    setEditText(initialText);
    connect(this, &QComboBox::activated, this, &CatalogueCombo::onActivated);
}

void CatalogueCombo::appendExtraRows()
{
    const QString text = currentText();
    const bool blocked = blockSignals(true);
    while (count() > m_storedRows)
        removeItem(count() - 1);
    if (const Catalogue *catalogue = catalogueFor(m_code))
        addItems(catalogue->extraRows);
    blockSignals(blocked);
    setEditText(text);
}

void CatalogueCombo::onActivated(int position)
{
    if (const std::optional<QImage> image = pickBoxArt(m_code, position))
        emit boxArtPicked(*image);
}

} // namespace hoardlin

