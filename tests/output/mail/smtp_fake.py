"""A loopback SMTP server that answers as it is told, for the mail error tests.

Usage: smtp_fake.py [--cert PEM --key PEM] [--log FILE] [--delay VERB=SECONDS ...] [VERB=REPLY ...]

Serves one connection on 127.0.0.1 (a free port) after printing "READY <port>", then ends.
VERB is GREETING, EHLO, AUTH (answered once the credentials are in), MAIL, RCPT,
RCPT:<address>, DATA, END (the answer to the end of the message), STARTTLS or QUIT. REPLY is the
reply, its lines separated by "|"; "{line}" in it repeats the line received; CLOSE as its last line
hangs up; SILENT answers nothing, ever, and keeps the connection open until the client ends it.
Verbs not given get a success reply; EHLO offers AUTH PLAIN. After a 220 to STARTTLS the session
goes on in TLS with --cert/--key (without them it carries on in plain text, which no client can
read as TLS). --log writes every line received, prefixed "plain: " or "tls: ".
--delay waits that long before answering the verb (a client that gives up first ends the session).
Gives up after 30 seconds whatever happens.
"""
import signal
import socket
import ssl
import sys
import time

DEFAULTS = {
    "GREETING": "220 fake ESMTP",
    "EHLO": "250-fake|250 AUTH PLAIN",
    "AUTH": "235 2.7.0 Authentication successful",
    "MAIL": "250 2.1.0 OK",
    "RCPT": "250 2.1.5 OK",
    "DATA": "354 End data with <CR><LF>.<CR><LF>",
    "END": "250 2.0.0 OK queued",
    "STARTTLS": "220 2.0.0 Ready to start TLS",
    "QUIT": "221 2.0.0 Bye|CLOSE",
}


def main():
    signal.alarm(30)
    rules = dict(DEFAULTS)
    options = {}
    delays = {}
    args = sys.argv[1:]
    while args:
        arg = args.pop(0)
        if arg == "--delay":
            verb, _, seconds = args.pop(0).partition("=")
            delays[verb] = float(seconds)
            continue
        if arg.startswith("--"):
            options[arg[2:]] = args.pop(0)
            continue
        verb, _, reply = arg.partition("=")
        rules[verb] = reply
    log = open(options["log"], "w", buffering=1) if "log" in options else None
    tls = False
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("READY %d" % server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    server.close()
    conn.settimeout(20)
    stream = conn.makefile("rb")

    def received():
        try:
            raw = stream.readline()
        except OSError:
            raw = b""  # the client cut the connection
        if raw and log:
            log.write(("tls: " if tls else "plain: ") + raw.decode("latin-1").rstrip("\r\n") + "\n")
        return raw

    def answer(verb, line=""):
        time.sleep(delays.get(verb, 0))
        if rules[verb] == "SILENT":
            while received():
                pass
            conn.close()
            sys.exit(0)
        lines = rules[verb].replace("{line}", line).split("|")
        hang_up = lines[-1] == "CLOSE"
        if hang_up:
            lines.pop()
        if lines:
            try:
                conn.sendall(("\r\n".join(lines) + "\r\n").encode("utf-8"))
            except OSError:
                sys.exit(0)  # the client gave up waiting
        if hang_up:
            conn.close()
            sys.exit(0)
        return lines[0]

    answer("GREETING")
    while True:
        raw = received()
        if not raw:
            break
        line = raw.decode("latin-1").rstrip("\r\n")
        word = line.split(" ", 1)[0].split(":", 1)[0].upper()
        if word in ("EHLO", "HELO"):
            answer("EHLO", line)
        elif word == "AUTH":
            if len(line.split()) == 2:  # no initial response: ask for the credentials
                conn.sendall(b"334 \r\n")
                line = received().decode("latin-1").rstrip("\r\n")
            answer("AUTH", line)
        elif word == "MAIL":
            answer("MAIL", line)
        elif word == "RCPT":
            address = line[line.find("<") + 1:line.rfind(">")]
            answer("RCPT:" + address if "RCPT:" + address in rules else "RCPT", line)
        elif word == "DATA":
            if answer("DATA", line).startswith("354"):
                while received() not in (b".\r\n", b""):
                    pass
                answer("END")
        elif word == "STARTTLS":
            if answer("STARTTLS", line).startswith("220") and "cert" in options:
                ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
                ctx.load_cert_chain(options["cert"], options["key"])
                try:
                    conn = ctx.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    break  # the client refused the certificate
                stream = conn.makefile("rb")
                tls = True
        elif word == "QUIT":
            answer("QUIT", line)
            break
        else:
            conn.sendall(b"250 2.0.0 OK\r\n")
    conn.close()


if __name__ == "__main__":
    main()
