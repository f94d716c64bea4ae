#!/usr/bin/python3
"""SMTP server for the mail tests, on aiosmtpd, listening on 127.0.0.1 at a free port.

Prints "PORT <n>" once it listens. Appends one JSON line per protocol event (EHLO, STARTTLS,
AUTH, MAIL, RCPT, DATA) to events.jsonl in the output folder, and writes every accepted
message there as JSON:
envelope, login, whether TLS was on, and the message as parsed by Python's email package.
Runs until stdin closes or SIGTERM.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import hmac
import json
import logging
import os
import secrets
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import MISSING, SMTP, AuthResult, LoginPassword, auth_mechanism

OWN_MECHANISMS = {"PLAIN", "LOGIN"}


def describe(message):
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "transfer_encoding": str(part.get("Content-Transfer-Encoding", "")),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "content_id": str(part.get("Content-ID", "")),
            "payload_base64": base64.b64encode(payload).decode(),
        })
    return {
        "headers": [[name, str(value)] for name, value in message.items()],
        "content_type": message.get_content_type(),
        "parts": parts,
    }


class Handler:
    def __init__(self, options, offered, events):
        self.options = options
        self.offered = offered
        self.events = events
        self.count = 0

    def emit(self, kind, **fields):
        self.events.write(json.dumps({"event": kind, **fields}) + "\n")
        self.events.flush()

    def uses_tls(self, server):
        return self.options.tls == "implicit" or server.session.ssl is not None

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        self.emit("EHLO", tls=self.uses_tls(server))
        if not self.offered:
            responses = [r for r in responses if not r[4:].upper().startswith("AUTH")]
        return responses

    def handle_STARTTLS(self, server, session, envelope):
        self.emit("STARTTLS")
        return True

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        self.emit("MAIL", address=address, tls=self.uses_tls(server))
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        self.emit("RCPT", address=address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.login.decode()
            if isinstance(session.auth_data, LoginPassword) else None,
            "mechanism": getattr(session, "mechanism", None),
            "tls": self.uses_tls(server),
            "raw": envelope.original_content.decode("utf-8", "replace"),
            **describe(message),
        }
        path = os.path.join(self.options.out, "message-%03d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.replace(path + ".part", path)
        self.emit("DATA", file=path)
        return "250 Message accepted"

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == self.options.user
              and auth_data.password.decode() == self.options.password)
        self.emit("AUTH", mechanism=mechanism, ok=ok)
        if ok:
            session.mechanism = mechanism
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    @auth_mechanism("CRAM-MD5")
    async def auth_CRAM_MD5(self, server, args):
        challenge = ("<%s@veridane.test>" % secrets.token_hex(8)).encode()
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = response.partition(b" ")
        expected = hmac.new(self.options.password.encode(), challenge, "md5").hexdigest()
        ok = user.decode() == self.options.user and hmac.compare_digest(digest.decode(), expected)
        self.emit("AUTH", mechanism="CRAM-MD5", ok=ok)
        if ok:
            server.session.mechanism = "CRAM-MD5"
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b""))

    # Mechanisms the sender must never use with credentials; accepting them would let a
    # wrong choice pass unnoticed.
    async def auth_ANONYMOUS(self, server, args):
        self.emit("AUTH", mechanism="ANONYMOUS", ok=True)
        server.session.mechanism = "ANONYMOUS"
        return AuthResult(success=True, handled=False)

    async def auth_EXTERNAL(self, server, args):
        self.emit("AUTH", mechanism="EXTERNAL", ok=True)
        server.session.mechanism = "EXTERNAL"
        return AuthResult(success=True, handled=False)


def tls_context(options):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(options.cert, options.key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", choices=["implicit", "starttls", "none"], default="implicit")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--mechanisms", default="", help="comma-separated; empty: no AUTH")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    # Failed handshakes and refused logins are what the tests provoke; keep stderr quiet.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")
    events = open(os.path.join(options.out, "events.jsonl"), "a", encoding="utf-8")

    offered = {m for m in options.mechanisms.split(",") if m}
    handler = Handler(options, offered, events)
    known = OWN_MECHANISMS | {"CRAM-MD5", "ANONYMOUS", "EXTERNAL"}
    smtp_options = {
        "hostname": "veridane.test",
        "authenticator": handler.authenticate,
        "auth_exclude_mechanism": sorted(known - offered),
        "auth_required": bool(offered),
        # STARTTLS mode offers AUTH only after the upgrade; the other modes offer it at once.
        "auth_require_tls": options.tls == "starttls",
    }
    if options.tls == "starttls":
        smtp_options["tls_context"] = tls_context(options)
        smtp_options["require_starttls"] = True

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    listener = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, **smtp_options), host="127.0.0.1", port=0,
        ssl=tls_context(options) if options.tls == "implicit" else None))
    print("PORT %d" % listener.sockets[0].getsockname()[1], flush=True)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_reader(sys.stdin.fileno(), lambda: loop.stop() if not os.read(0, 4096) else None)
    try:
        loop.run_forever()
    finally:
        listener.close()


if __name__ == "__main__":
    main()
