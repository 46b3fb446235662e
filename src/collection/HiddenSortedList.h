#pragma once

#include <QCollator>
#include <QStringList>

namespace hoardlin {

// A page's collection in sorted order: whole texts compared without regard to
// case in the user's locale, the empty text first, equal texts all kept (a new
// one goes after those equal to it). There is no upper limit on the count.
class HiddenSortedList {
public:
    HiddenSortedList();

    // Inserts at the sorted place; returns the index it went to.
    qsizetype insert(const QString &item);
    // Adds many items (file order) and sorts them as repeated inserts would.
    void insertAll(const QStringList &items);
    void clear() { m_items.clear(); }
    // Takes out the item at `index`.
    void removeAt(qsizetype index) { m_items.removeAt(index); }

    const QStringList &items() const { return m_items; }
    qsizetype count() const { return m_items.size(); }

    // The comparison used: negative, zero or positive.
    int compare(const QString &a, const QString &b) const;

private:
    QCollator m_collator;
    QStringList m_items;
};

} // namespace hoardlin
