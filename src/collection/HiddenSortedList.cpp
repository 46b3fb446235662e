#include "collection/HiddenSortedList.h"

#include <algorithm>

#include <QLocale>

namespace hoardlin {
namespace {

// The user's locale, when it has a collation. A C or POSIX locale (minimal
// installs, containers) has none: it would compare code points, putting every
// "UNLICENSED" line above the bullets and "\u00c9" after "Z". A fixed real
// collation stands in, the same on every such machine.
QLocale collationLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

HiddenSortedList::HiddenSortedList()
    : m_collator(collationLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

int HiddenSortedList::compare(const QString &a, const QString &b) const
{
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    const int c = m_collator.compare(a, b);
    if (c != 0)
        return c;
    // Texts the collation holds equal but that differ by more than case
    // (e.g. ignorable characters) still get a fixed order.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded < 0 ? -1 : (folded > 0 ? 1 : 0);
}

qsizetype HiddenSortedList::insert(const QString &item)
{
    const auto it = std::upper_bound(m_items.begin(), m_items.end(), item,
                                     [this](const QString &a, const QString &b) { return compare(a, b) < 0; });
    const qsizetype index = it - m_items.begin();
    m_items.insert(index, item);
    return index;
}

void HiddenSortedList::insertAll(const QStringList &items)
{
    // A few items (an add) each find their place by halving.
    if (items.size() <= 8) {
        for (const QString &item : items)
            insert(item);
        return;
    }
    const qsizetype oldCount = m_items.size();
    m_items.append(items);
    // A stable sort of the new items, merged after the old ones, gives the
    // same order as inserting them one by one. Items that come in order
    // already (a saved list read back) are only checked, and there is nothing
    // to merge where they all go after the old ones.
    const auto less = [this](const QString &a, const QString &b) { return compare(a, b) < 0; };
    const auto added = m_items.begin() + oldCount;
    if (!std::is_sorted(added, m_items.end(), less))
        std::stable_sort(added, m_items.end(), less);
    if (oldCount > 0 && added != m_items.end() && less(*added, *(added - 1)))
        std::inplace_merge(m_items.begin(), added, m_items.end(), less);
}

} // namespace hoardlin
