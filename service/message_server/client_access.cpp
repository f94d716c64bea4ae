/*
 * Decides by address whether a peer is admitted. The setting becomes a list of networks; where it
 * names none, the networks of the host's own interfaces are used. Peers and networks both pass
 * through plainAddress(), so an IPv4 client that appears as a mapped IPv6 address still matches an
 * IPv4 network.
 */
#include "service/message_server/client_access.h"

#include <QNetworkInterface>
#include <optional>

namespace {

// The prefix that covers a single address: with it a network matches nothing but that address.
int fullPrefix(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
}

std::optional<QPair<QHostAddress, int>> readNetwork(const QString &entry)
{
    if (entry.contains(u'/')) {
        const auto network = QHostAddress::parseSubnet(entry);
        // parseSubnet() reports text it cannot read by a null address.
        if (network.first.isNull())
            return std::nullopt;
        return QPair<QHostAddress, int>{plainAddress(network.first), network.second};
    }
    const QHostAddress address(entry);
    if (address.isNull())
        return std::nullopt;
    const QHostAddress plain = plainAddress(address);
    return QPair<QHostAddress, int>{plain, fullPrefix(plain)};
}

} // namespace

QHostAddress plainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    // Plain IPv4 addresses convert too; the protocol test leaves them as they are.
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(ipv4);
    return address;
}

// Blank entries are skipped, so a setting of commas and spaces counts as naming nothing. If every
// entry is unreadable, the list stays empty and admits() refuses all peers. `unreadable` may be
// null.
ClientAccess ClientAccess::fromSetting(const QString &setting, QStringList *unreadable)
{
    ClientAccess access;
    const QStringList entries = setting.split(u',', Qt::SkipEmptyParts);
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // A setting that names anything, even wrongly, never falls back to the default.
        access.hostNetworksOnly_ = false;
        if (const auto network = readNetwork(entry))
            access.networks_.append(*network);
        else if (unreadable)
            unreadable->append(entry);
    }
    return access;
}

bool ClientAccess::admits(const QHostAddress &peer) const
{
    const QHostAddress address = plainAddress(peer);
    // Loopback is admitted unasked only in the default case; with networks configured, one of them
    // must cover it.
    if (hostNetworksOnly_ && address.isLoopback())
        return true;
    // Interfaces come and go (a service may start before the network is up): asked each time.
    const QList<Network> networks = hostNetworksOnly_ ? hostNetworks() : networks_;
    for (const Network &network : networks) {
        // An IPv4 address is never in an IPv6 subnet, nor the reverse, which is why both sides
        // were made plain before.
        if (address.isInSubnet(network))
            return true;
    }
    return false;
}

QList<ClientAccess::Network> ClientAccess::hostNetworks()
{
    QList<Network> networks;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = plainAddress(entry.ip());
            const int prefix = entry.prefixLength();
            // The prefix length is negative when the system does not tell the netmask; then just
            // the interface's own address is admitted, not a guessed network.
            networks.append({address, prefix >= 0 ? prefix : fullPrefix(address)});
        }
    }
    return networks;
}
