"""A loopback SMTP server for the mail tests.

Usage: smtp_sink.py OUTDIR [--refuse] [--user NAME --password PW] [--cert PEM --key PEM
                         [--starttls | --offer-starttls]] [--port N]

Listens on 127.0.0.1 on a free port (or N) and prints "READY <port>" once it accepts connections.
Every accepted message is written to OUTDIR as <n>.eml, with its envelope in <n>.env
(MAIL FROM on the first line, one RCPT TO per following line). --refuse answers every DATA
with 554. --user/--password offer AUTH over plain connections and accept only that login.
--cert/--key speak TLS from the first byte, or with --starttls offer (and require) STARTTLS; with
--offer-starttls offer it without requiring it, and then take a login only over TLS (a client
that logs in before TLS is refused, so a delivery proves the login came after it).
Prints "FAILED" when it cannot listen.
"""
import argparse
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink:
    def __init__(self, outdir, refuse):
        self.outdir = outdir
        self.refuse = refuse
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.refuse:
            return "554 5.7.1 Message refused"
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)  # a refused handshake is expected
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--refuse", action="store_true")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--starttls", action="store_true")
    p.add_argument("--offer-starttls", action="store_true")
    p.add_argument("--port", type=int, default=0)
    a = p.parse_args()

    kwargs = {}
    if a.user:
        def check(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user \
                and auth_data.password.decode() == a.password
            return AuthResult(success=ok, handled=False)
        kwargs.update(authenticator=check, auth_require_tls=a.offer_starttls, auth_required=True)
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        if a.starttls or a.offer_starttls:
            kwargs.update(tls_context=ctx, require_starttls=a.starttls)
        else:
            kwargs["ssl_context"] = ctx

    # Port 0 lets the system choose; the controller's server socket tells which one it got.
    controller = Controller(Sink(a.outdir, a.refuse), hostname="127.0.0.1", port=a.port,
                            ready_timeout=10, **kwargs)
    try:
        controller.start()
    except Exception:
        pass  # with port 0 the controller's own readiness probe may fail; the socket is up
    if controller.server is None:
        print("FAILED", flush=True)
        return
    port = controller.server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)
    try:
        sys.stdin.read()  # the test closes our stdin (or kills us) when done
    finally:
        controller.stop(no_assert=True)


if __name__ == "__main__":
    main()
