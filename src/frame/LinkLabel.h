#pragma once

#include <QLabel>

namespace hoardlin {

// A label that opens one fixed web address when clicked. The address is set
// once by the program; nothing is read from the label's text.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &objectName, const QString &address, QWidget *parent);

    QString address() const { return m_address; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_address;
};

// Hands the address to the system's browser and returns at once; a failure
// to open it is ignored.
void OpenInBrowser(const QString &address);

} // namespace hoardlin
