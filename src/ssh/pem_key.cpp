#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ssh/key_formats.hpp"
#include "ssh/key_material.hpp"

namespace skelvane::ssh {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct BnFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct PassphraseRequest {
    std::optional<std::string_view> passphrase;
    bool asked = false;
};

int passphrase_callback(char* buffer, int size, int, void* user) {
    auto* request = static_cast<PassphraseRequest*>(user);
    request->asked = true;
    if (!request->passphrase || size <= 0) return -1;
    auto length = std::min<std::size_t>(request->passphrase->size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, request->passphrase->data(), length);
    return static_cast<int>(length);
}

// OpenSSL's reason for the last failure, then an empty error queue.
std::string openssl_reason() {
    unsigned long code = ERR_peek_last_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return reason ? reason : "unknown reason";
}

std::optional<WipedString> bn_param(const EVP_PKEY* key, const char* name, std::size_t width = 0) {
    BIGNUM* raw = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &raw)) return std::nullopt;
    Bn number(raw);
    std::size_t size = std::max<std::size_t>(width, static_cast<std::size_t>(BN_num_bytes(number.get())));
    WipedString bytes(std::string(size, '\0'));
    if (BN_bn2binpad(number.get(), reinterpret_cast<unsigned char*>(bytes.value.data()), static_cast<int>(size)) < 0)
        return std::nullopt;
    return bytes;
}

std::optional<KeyMaterial> rsa_from(const EVP_PKEY* key) {
    auto n = bn_param(key, OSSL_PKEY_PARAM_RSA_N), e = bn_param(key, OSSL_PKEY_PARAM_RSA_E),
         d = bn_param(key, OSSL_PKEY_PARAM_RSA_D), p = bn_param(key, OSSL_PKEY_PARAM_RSA_FACTOR1),
         q = bn_param(key, OSSL_PKEY_PARAM_RSA_FACTOR2), iqmp = bn_param(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    if (!n || !e || !d || !p || !q || !iqmp) return std::nullopt;
    return rsa_material(n->value, e->value, d->value, iqmp->value, p->value, q->value);
}

std::optional<KeyMaterial> ecdsa_from(const EVP_PKEY* key) {
    char group[64] = {};
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr))
        return std::nullopt;
    struct Curve {
        std::string_view openssl, ssh;
        std::size_t field_bytes;
    };
    static constexpr Curve curves[] = {
        {"prime256v1", "nistp256", 32}, {"secp384r1", "nistp384", 48}, {"secp521r1", "nistp521", 66}};
    auto curve = std::ranges::find(curves, std::string_view(group), &Curve::openssl);
    if (curve == std::end(curves)) return std::nullopt;
    auto x = bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, curve->field_bytes);
    auto y = bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, curve->field_bytes);
    auto scalar = bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY);
    if (!x || !y || !scalar) return std::nullopt;
    std::string point = "\x04" + x->value + y->value;
    return ecdsa_material(curve->ssh, point, scalar->value);
}

std::optional<KeyMaterial> ed25519_from(const EVP_PKEY* key) {
    WipedString seed(std::string(32, '\0'));
    std::string public_key(32, '\0');
    std::size_t seed_size = seed.value.size(), public_size = public_key.size();
    if (!EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(seed.value.data()), &seed_size) ||
        !EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(public_key.data()), &public_size) ||
        seed_size != 32 || public_size != 32) {
        return std::nullopt;
    }
    return ed25519_material(seed.value, public_key);
}

// PBKDF2 as PKCS#8 files use it; OpenSSL writes 2048 iterations, other tools
// up to about a million. Four million take a second or two; 2^31 took minutes.
constexpr long kMaxPbkdf2Iterations = 4'000'000;

// The iteration count an encrypted PKCS#8 file asks for (PBES2 with PBKDF2,
// or PBES1), or nothing when it is another kind of file or scheme (OpenSSL
// bounds scrypt's memory itself).
std::optional<long> pkcs8_iterations(std::string_view text) {
    if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") == std::string_view::npos) return std::nullopt;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) return std::nullopt;
    std::unique_ptr<X509_SIG, decltype(&X509_SIG_free)> sig(PEM_read_bio_PKCS8(bio.get(), nullptr, nullptr, nullptr),
                                                            X509_SIG_free);
    ERR_clear_error();
    if (!sig) return std::nullopt;
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(sig.get(), &algorithm, nullptr);
    if (!algorithm || !algorithm->parameter) return std::nullopt;
    if (OBJ_obj2nid(algorithm->algorithm) == NID_pbes2) {
        std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbe2(
            static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)),
            PBE2PARAM_free);
        if (!pbe2 || !pbe2->keyfunc || OBJ_obj2nid(pbe2->keyfunc->algorithm) != NID_id_pbkdf2 ||
            !pbe2->keyfunc->parameter)
            return std::nullopt;
        std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> kdf(
            static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter)),
            PBKDF2PARAM_free);
        if (!kdf || !kdf->iter) return std::nullopt;
        return ASN1_INTEGER_get(kdf->iter);
    }
    std::unique_ptr<PBEPARAM, decltype(&PBEPARAM_free)> pbe1(
        static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter)),
        PBEPARAM_free);
    ERR_clear_error();
    if (!pbe1 || !pbe1->iter) return std::nullopt;
    return ASN1_INTEGER_get(pbe1->iter);
}

}  // namespace

KeyResult load_pem_key(std::string_view text, std::optional<std::string_view> passphrase) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) return std::unexpected(unusable("out of memory"));
    if (passphrase) {
        auto iterations = pkcs8_iterations(text);
        if (iterations && (*iterations < 0 || *iterations > kMaxPbkdf2Iterations))
            return std::unexpected(unusable("the key derivation asks for too much memory or time"));
    }
    PassphraseRequest request{passphrase};
    ERR_clear_error();
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, passphrase_callback, &request));
    if (!key) {
        auto reason = openssl_reason();
        if (request.asked && !passphrase)
            return std::unexpected(
                key_file_error(KeyFileProblem::NeedsPassphrase, "the key is encrypted and needs a pass phrase"));
        if (request.asked) return std::unexpected(key_file_error(KeyFileProblem::WrongPassphrase, "wrong pass phrase"));
        return std::unexpected(unusable("damaged or unsupported PEM key (" + reason + ")"));
    }
    std::optional<KeyMaterial> material;
    switch (EVP_PKEY_get_base_id(key.get())) {
        case EVP_PKEY_RSA: material = rsa_from(key.get()); break;
        case EVP_PKEY_EC: material = ecdsa_from(key.get()); break;
        case EVP_PKEY_ED25519: material = ed25519_from(key.get()); break;
        default:
            return std::unexpected(unusable(std::string("unsupported key type ") + EVP_PKEY_get0_type_name(key.get())));
    }
    ERR_clear_error();
    if (!material) return std::unexpected(unusable("unsupported key parameters"));
    return import_key_material(*material);
}

}  // namespace skelvane::ssh
