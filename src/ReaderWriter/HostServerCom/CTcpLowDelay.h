#pragma once

#include <QUrl>

// The network access manager sends a request's header and its body in
// separate writes, and gives no way to set socket options on its
// connections. With small-packet coalescing on, a short body then waits for
// the server's delayed acknowledgement of the header (about 40 ms a request).
// This turns coalescing off on the managers' TCP connections to the URL's
// authority; what is sent stays byte for byte the same. Sockets of other
// components (a plain socket to the same peer) are not touched.
class CTcpLowDelay
{
public:
    // Connections a network access manager made (they carry its keep-alive
    // mark) whose peer port is the URL's (its scheme's default when it names
    // none) and, when the host is a literal address, whose peer is that
    // address. Answers how many connections it set.
    static int apply(const QUrl& url);
};
