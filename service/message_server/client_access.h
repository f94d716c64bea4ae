#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Which peers may use the message link. Any peer that reaches the port could otherwise clear
// device memories and rewrite device settings.
class ClientAccess
{
public:
    // The setting "[MessageLink] AllowedClients": addresses and networks ("10.0.0.0/8",
    // "fd00::/8"), IPv4 or IPv6, separated by commas. Empty admits loopback and the networks of
    // the host's own interfaces. Entries that cannot be read are left out and listed in
    // *unreadable.
    static ClientAccess fromSetting(const QString &setting, QStringList *unreadable = nullptr);

    bool admits(const QHostAddress &peer) const;

private:
    using Network = QPair<QHostAddress, int>;

    static QList<Network> hostNetworks();

    bool hostNetworksOnly_ = true;
    QList<Network> networks_;
};

// An IPv4 peer seen through an IPv6 socket ("::ffff:10.1.2.3") in its IPv4 form.
QHostAddress plainAddress(const QHostAddress &address);
