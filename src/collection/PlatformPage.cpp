#include "collection/PlatformPage.h"

namespace hoardlin {

PlatformPage::PlatformPage(const PageSpec &spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(spec)
    , m_resourcesTab(new QWidget(this))
    , m_funFactsTab(new QWidget(this))
{
    m_resourcesTab->setObjectName(QStringLiteral("resources") + spec.code);
    m_funFactsTab->setObjectName(QStringLiteral("funFacts") + spec.code);
}

} // namespace hoardlin
