#pragma once

#include <QWidget>

#include "collection/PageSpec.h"

namespace hoardlin {

// One platform page (tabs 1 to 7 of a platform window), built from its row.
class PlatformPage : public QWidget {
    Q_OBJECT
public:
    explicit PlatformPage(const PageSpec &spec, QWidget *parent = nullptr);

    const PageSpec &spec() const { return m_spec; }

    // The edit area's "Resources" tab: the links and the backup and restore
    // controls sit here.
    QWidget *resourcesTab() const { return m_resourcesTab; }
    // The list area's "Fun Facts" tab: the launch counter and facts sit here.
    QWidget *funFactsTab() const { return m_funFactsTab; }

private:
    const PageSpec &m_spec;
    QWidget *m_resourcesTab = nullptr;
    QWidget *m_funFactsTab = nullptr;
};

} // namespace hoardlin
