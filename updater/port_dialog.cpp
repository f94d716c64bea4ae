/*
 * Builds the list of serial ports and lets the user pick one or type a path. serialPortChoices
 * puts the ports found through the pattern first and then adds the system's, with each path listed
 * once. The dialog stores the path as data behind each label, and selectedPath turns the shown
 * text back into a path.
 */
#include "updater/port_dialog.h"

#include "platform/settings/serial_port_path.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

constexpr int highestComNumber = 255;

bool containsPath(const QList<PortChoice> &choices, const QString &path)
{
    return std::any_of(choices.cbegin(), choices.cend(),
                       [&](const PortChoice &c) { return c.path == path; });
}

} // namespace

QList<PortChoice> serialPortChoices(const QString &portPattern)
{
    QList<PortChoice> choices;
    if (!portPattern.isEmpty()) {
        for (int n = 1; n <= highestComNumber; ++n) {
            const QString path = serialPortPath(portPattern, n);
            // If two numbers give the same path, as with a pattern that ignores the number, the
            // lowest one keeps the entry.
            if (QFileInfo::exists(path) && !containsPath(choices, path))
                choices.append({QStringLiteral("COM%1 (%2)").arg(n).arg(path), path});
        }
    }
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (containsPath(choices, path))
            continue;
        const QString description = info.description();
        choices.append(
            {description.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, description),
             path});
    }
    return choices;
}

PortDialog::PortDialog(const QList<PortChoice> &choices, QWidget *parent)
    : QDialog(parent)
    , m_ports(new QComboBox(this))
{
    setWindowTitle(tr("Serielle Schnittstelle"));
    m_ports->setEditable(true);
    // Pressing Enter must not add the typed text to the list: such an item would have no path
    // behind it, and selectedPath would return an empty string.
    m_ports->setInsertPolicy(QComboBox::NoInsert);
    m_ports->setMinimumContentsLength(30);
    for (const PortChoice &choice : choices)
        m_ports->addItem(choice.label, choice.path);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Schnittstelle des Controllers:"), this));
    layout->addWidget(m_ports);
    layout->addWidget(buttons);
}

QString PortDialog::selectedPath() const
{
    // The lookup goes by text because currentIndex can still point at an old item after the user
    // has edited the field. The label "COM3 (/dev/ttyS3)" gives "/dev/ttyS3", while a typed path
    // matches no label and is returned trimmed.
    const int index = m_ports->findText(m_ports->currentText());
    if (index >= 0)
        return m_ports->itemData(index).toString();
    return m_ports->currentText().trimmed();
}
