#pragma once
// Protection of a TPdfDocument with the standard security handler: the Encrypt dictionary, the
// keys and the crypt handler through which the serializer encrypts every string and stream.
#include "pdf/objects/PdfCryptHooks.h"
#include "pdf/security/StandardSecurity.h"

namespace pdf {

class TPdfDocument;

// Called by BeginDoc when ActivateProtection is set (the document's EnableEncrypt hook): makes
// the Encrypt dictionary (EncryptIndex), its /P, /O and /U from CreateKeys, and raises the
// header to 1.6 for the AES crypt filter.
void EnableEncrypt(TPdfDocument &document);
// Derives /O, the document key and /U from the passwords, ProtectOptions, CryptKeyLength and
// FileID, and installs the crypt handler that encrypts with them.
void CreateKeys(TPdfDocument &document);
// The keys of a protected document after BeginDoc, or null.
const StandardSecurity *SecurityOf(const TPdfDocument &document);

class StandardCryptHandler final : public TPdfCryptHandler {
public:
    StandardSecurity Security;
    QByteArray CryptString(const QByteArray &plain, const TPdfObjectNumber &holder) override;
    std::unique_ptr<TPdfStreamTransform> StreamTransform(const TPdfObjectNumber &holder,
                                                         qint64 plainLength) override;
};

} // namespace pdf
