"""The threaded HTTP/HTTPS server under the test servers and simulators.

Each connection gets a thread of its own, and its TLS handshake runs there,
so a client that connects and says nothing (or a fault that stalls a reply)
never holds up the others. Handshake failures and connections the client
drops are part of the tests, not errors: they are printed only with
--verbose. Python standard library only.
"""
import http.server
import os
import socketserver
import ssl

# Seconds a client has to finish the TLS handshake.
HANDSHAKE_SECONDS = 10


class ThreadedServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Whether a connection that breaks while its request is handled ends
    # quietly (True) or goes to handle_error like any other fault.
    quiet_broken_connections = True

    def __init__(self, address, handler, tls_context, verbose):
        self.tls = tls_context
        self.verbose = verbose
        super().__init__(address, handler)

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls:
            # The handshake runs on the connection's own thread (finish_request).
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def finish_request(self, request, client_address):
        if self.tls:
            try:
                request.settimeout(HANDSHAKE_SECONDS)
                request.do_handshake()
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        if not self.quiet_broken_connections:
            super().finish_request(request, client_address)
            return
        try:
            super().finish_request(request, client_address)
        except (ssl.SSLError, OSError):
            pass

    def handle_error(self, request, client_address):
        if self.verbose:
            super().handle_error(request, client_address)


def tls_context(parser, cert, key):
    """The server's TLS context from --cert and --key, or None for plain
    HTTP; parser reports the options' misuse."""
    if not (cert or key):
        return None
    if not (cert and key):
        parser.error("--cert and --key go together")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def write_port_file(path, port):
    """Writes the port whole (a reader polling the file never sees half)."""
    temp = path + ".tmp"
    with open(temp, "w") as f:
        f.write("%d\n" % port)
    os.replace(temp, path)


def serve(server, port_file=None):
    """Tells the port (the file, then "PORT <n>" on standard output) and
    serves until interrupted."""
    port = server.server_address[1]
    if port_file:
        write_port_file(port_file, port)
    print("PORT %d" % port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
