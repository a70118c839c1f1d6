"""What the tests' local HTTPS stand-ins share: a threaded server on a free port of
127.0.0.1 behind TLS, whose port is written to a file (whole, by a rename) once it listens."""
import os
import ssl
from http.server import ThreadingHTTPServer


def serve_https(handler, cert, key, port_file):
    """Serves `handler` with the certificate chain in `cert` and its `key`; never returns."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()
