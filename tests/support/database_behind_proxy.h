#pragma once

#include "pausable_tcp_proxy.h"
#include "test_environment.h"

#include <stdexcept>

namespace testing_support {

// An attachment to the test database through a proxy, so that a test can take the server away
// (proxy.down()) and bring it back (proxy.up()) under a program that holds the attachment.
class DatabaseBehindProxy
{
public:
    explicit DatabaseBehindProxy(const TestDatabase &fixture)
        : proxy(quint16(fixture.params().port))
        , database(started(proxy, fixture.params()))
    {}

    PausableTcpProxy proxy;
    fb::Database database;

private:
    static fb::ConnectionParams started(PausableTcpProxy &proxy, fb::ConnectionParams params)
    {
        if (!proxy.start())
            throw std::runtime_error("cannot start the database proxy");
        params.server = QStringLiteral("127.0.0.1");
        params.port = proxy.port();
        return params;
    }
};

} // namespace testing_support
