#pragma once
// The recipient fields of the e-mail form: several addresses typed into one field, split, checked
// and turned into the bare addresses the envelope needs. Only ASCII local parts are taken (the
// program does not use SMTPUTF8); a domain with other letters is sent in its ASCII (IDNA) form.
#include "output/mail/MailMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mail {

// The captions of the two recipient fields, as the form shows them and messages name them.
QString SendToCaption();
QString CopyToCaption();

// The entries of a field, split at commas and semicolons outside double quotes and angle
// brackets, each trimmed; blank entries are left out.
QStringList SplitAddressField(const QString &text);

enum class AddressProblem { None, Malformed, LocalPartNotAscii };

// One entry: "address", "<address>", "Name <address>" or "\"Name, with specials\" <address>".
// On success `out` holds the display name (quotes removed) and the bare address, its domain in
// ASCII form.
AddressProblem ParseAddress(const QString &entry, MailAddress &out);

// Every address of a field, in order. Throws platform::Exception with a message naming the
// entry and the field for the first entry that is no usable address.
QList<MailAddress> ParseAddressField(const QString &text, const QString &fieldCaption);

} // namespace mail
