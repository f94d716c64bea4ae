/*
 * Holds only the transport base class's destructor, defined out of line.
 */
#include "service/link_transport.h"

LinkTransport::~LinkTransport() = default;
