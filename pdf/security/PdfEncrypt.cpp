/*
 * Turns a document's protection settings into an Encrypt dictionary and an installed
 * StandardCryptHandler. EnableEncrypt writes the entries for the key type, then CreateKeys derives
 * the keys through StandardSecurity and installs the handler. Only after that are /P, /O and /U
 * read back through SecurityOf. The handler encrypts each string in one call, and each stream
 * through a CrypterTransform that feeds chunks to a fresh StreamCrypter.
 */
#include "pdf/security/PdfEncrypt.h"

#include "pdf/document/PdfDoc.h"

namespace pdf {
namespace {

// The serializer's stream transform over a chunk-wise crypter.
class CrypterTransform final : public TPdfStreamTransform {
public:
    explicit CrypterTransform(std::unique_ptr<StreamCrypter> crypter) : m_crypter(std::move(crypter)) {}
    // The stored length comes from the crypter: 20 plain bytes give 48 under AES (IV plus two
    // blocks) and 20 under RC4.
    qint64 OutputLength(qint64 inputLength) const override { return m_crypter->OutputLength(inputLength); }
    void Process(const char *data, qint64 size, QByteArray &out) override {
        out += m_crypter->Update(data, size);
    }
    // Runs after the last Process. AES writes its padding block here, and also the IV if Process
    // never ran; RC4 adds nothing.
    void Finish(QByteArray &out) override { out += m_crypter->Final(); }

private:
    std::unique_ptr<StreamCrypter> m_crypter;
};

// Only the object number reaches the keys and the generation is dropped, so ObjectKey works with
// its default generation 0.
std::uint32_t Number(const TPdfObjectNumber &holder) {
    return std::uint32_t(holder.ObjectNumber);
}

} // namespace

QByteArray StandardCryptHandler::CryptString(const QByteArray &plain, const TPdfObjectNumber &holder) {
    return Security.CryptString(plain, Number(holder));
}

std::unique_ptr<TPdfStreamTransform> StandardCryptHandler::StreamTransform(const TPdfObjectNumber &holder,
                                                                           qint64) {
    // The plain length is not needed, because each stream gets its own crypter keyed by its object
    // number.
    return std::make_unique<CrypterTransform>(Security.NewStreamCrypter(Number(holder)));
}

void CreateKeys(TPdfDocument &document) {
    auto handler = std::make_unique<StandardCryptHandler>();
    // FileIdBytes throws unless FileID is 32 hex digits, and then no handler is installed.
    handler->Security.CreateKeys(document.CryptKeyLength(), document.OwnerPassword, document.UserPassword,
                                 document.ProtectOptions, StandardSecurity::FileIdBytes(document.FileID));
    document.SetCryptHandler(std::move(handler));
}

const StandardSecurity *SecurityOf(const TPdfDocument &document) {
    const auto *handler = dynamic_cast<const StandardCryptHandler *>(document.CryptHandler());
    return handler ? &handler->Security : nullptr;
}

void EnableEncrypt(TPdfDocument &document) {
    TPdfDictionaryObject *dict = document.CreateIndirectDictionary();
    // The index of the dictionary just created, taken as the last object.
    document.EncryptIndex = document.ObjectCount() - 1;
    dict->AddNameValue("Filter", "Standard");
    switch (document.CryptKeyLength()) {
    case k40:
        dict->AddIntegerValue("V", 1);
        dict->AddIntegerValue("R", 2);
        break;
    case k128:
        dict->AddIntegerValue("V", 2);
        dict->AddIntegerValue("R", 3);
        dict->AddIntegerValue("Length", 128);
        break;
    case aes128: {
        dict->AddNameValue("StmF", "StdCF");
        dict->AddIntegerValue("V", 4);
        dict->AddIntegerValue("R", 4);
        auto cf = std::make_unique<TPdfDictionaryObject>(dict);
        auto stdCf = std::make_unique<TPdfDictionaryObject>(cf.get());
        stdCf->AddIntegerValue("Length", 16);
        stdCf->AddNameValue("CFM", "AESV2");
        stdCf->AddNameValue("AuthEvent", "DocOpen");
        cf->AddValue("StdCF", std::move(stdCf));
        dict->AddValue("CF", std::move(cf));
        dict->AddNameValue("StrF", "StdCF");
        dict->AddIntegerValue("Length", 128);
        // crypt filters came with PDF 1.5, the AESV2 method with 1.6
        document.HeaderVersion = "1.6";
        break;
    }
    }
    CreateKeys(document);
    // Dereferenced without a check, since CreateKeys above has just installed a
    // StandardCryptHandler.
    const StandardSecurity &security = *SecurityOf(document);
    dict->AddIntegerValue("P", security.Permission());
    dict->AddStringValue("O", security.OwnerEntry());
    dict->AddStringValue("U", security.UserEntry());
}

} // namespace pdf
