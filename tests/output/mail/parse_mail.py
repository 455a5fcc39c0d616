"""Prints, as JSON, how Python's email package reads a message file (for the mail tests)."""
import base64
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)

out = {
    "subject": str(msg["subject"] or ""),
    "from": str(msg["from"] or ""),
    "to": str(msg["to"] or ""),
    "cc": str(msg["cc"]) if msg["cc"] is not None else None,
    "date": str(msg["date"] or ""),
    "content_type": msg.get_content_type(),
    "charset": msg.get_content_charset(),
    "defects": [type(d).__name__ for d in msg.defects],
    "parts": [],
}
# Each address of To and Cc as the parser reads it: the decoded display name and the address.
for field in ("to", "cc"):
    header = msg[field]
    out[field + "_addresses"] = [] if header is None else [
        {"name": a.display_name, "address": a.addr_spec} for a in header.addresses]
    out[field + "_defects"] = [] if header is None else [type(d).__name__ for d in header.defects]
body = msg.get_body(preferencelist=("plain",))
out["body"] = body.get_content() if body is not None else None
# The older policy, as programs written against it read the message: it does not take encoded
# words inside a quoted parameter.
legacy = email.message_from_bytes(raw, policy=email.policy.compat32)
legacy_names = [p.get_filename() for p in legacy.walk() if not p.is_multipart()]
for i, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
    out["parts"].append({
        "content_type": part.get_content_type(),
        "filename": part.get_filename(),
        "filename_compat32": legacy_names[i],
        "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        "defects": [type(d).__name__ for d in part.defects],
    })
print(json.dumps(out))
