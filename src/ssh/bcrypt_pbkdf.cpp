#include "ssh/bcrypt_pbkdf.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace skelvane::ssh {
namespace {

constexpr std::size_t kPWords = 18;
constexpr std::size_t kSWords = 4 * 256;

struct Blowfish {
    std::array<std::uint32_t, kPWords> p;
    std::array<std::uint32_t, kSWords> s;

    ~Blowfish() { OPENSSL_cleanse(this, sizeof *this); }

    std::uint32_t f(std::uint32_t x) const {
        return ((s[x >> 24] + s[256 + ((x >> 16) & 0xff)]) ^ s[512 + ((x >> 8) & 0xff)]) + s[768 + (x & 0xff)];
    }

    void encipher(std::uint32_t& left, std::uint32_t& right) const {
        std::uint32_t l = left ^ p[0], r = right;
        for (std::size_t round = 1; round <= 16; round += 2) {
            r ^= f(l) ^ p[round];
            l ^= f(r) ^ p[round + 1];
        }
        left = r ^ p[17];
        right = l;
    }
};

// The next four bytes of `data` as a big-endian word, wrapping around.
std::uint32_t stream_word(std::string_view data, std::size_t& at) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= data.size()) at = 0;
        word = (word << 8) | static_cast<unsigned char>(data[at++]);
    }
    return word;
}

// Blowfish starts from the fractional part of pi, in hexadecimal: P then the
// four S-boxes, 1042 words. Computed once with Machin's formula,
// pi = 16 atan(1/5) - 4 atan(1/239), in fixed point with guard bits.
struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// atan(1/x) * 2^bits, rounded down at every term.
Bn scaled_arctan_inverse(BN_ULONG x, int bits) {
    Bn sum(BN_new()), power(BN_new()), term(BN_new());
    BN_one(power.get());
    BN_lshift(power.get(), power.get(), bits);
    BN_div_word(power.get(), x);  // 2^bits / x^(2k+1)
    BN_copy(sum.get(), power.get());
    const BN_ULONG square = x * x;
    for (BN_ULONG k = 1; !BN_is_zero(power.get()); ++k) {
        BN_div_word(power.get(), square);
        BN_copy(term.get(), power.get());
        BN_div_word(term.get(), 2 * k + 1);
        if (k % 2)
            BN_sub(sum.get(), sum.get(), term.get());
        else
            BN_add(sum.get(), sum.get(), term.get());
    }
    return sum;
}

Blowfish compute_initial_state() {
    constexpr int kBits = static_cast<int>((kPWords + kSWords) * 32);
    constexpr int kGuard = 64;
    Bn pi = scaled_arctan_inverse(5, kBits + kGuard);
    BN_mul_word(pi.get(), 16);
    Bn small = scaled_arctan_inverse(239, kBits + kGuard);
    BN_mul_word(small.get(), 4);
    BN_sub(pi.get(), pi.get(), small.get());
    BN_rshift(pi.get(), pi.get(), kGuard);
    BN_mask_bits(pi.get(), kBits);  // drops the integer part, 3
    std::array<unsigned char, kBits / 8> bytes{};
    if (BN_bn2binpad(pi.get(), bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw std::runtime_error("Blowfish: initial state");
    Blowfish state;
    std::size_t at = 0;
    auto word = [&] {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | bytes[at++];
        return w;
    };
    for (auto& w : state.p) w = word();
    for (auto& w : state.s) w = word();
    return state;
}

const Blowfish& initial_state() {
    static const Blowfish state = compute_initial_state();
    return state;
}

// The expensive key schedule: the key XORed into P, then P and the S-boxes
// rewritten by encrypting a running block into which `data` (when given) is
// mixed.
void expand_state(Blowfish& state, std::string_view data, std::string_view key) {
    std::size_t at = 0;
    for (auto& w : state.p) w ^= stream_word(key, at);
    at = 0;
    std::uint32_t left = 0, right = 0;
    auto fill = [&](std::uint32_t* words, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 2) {
            if (!data.empty()) {
                left ^= stream_word(data, at);
                right ^= stream_word(data, at);
            }
            state.encipher(left, right);
            words[i] = left;
            words[i + 1] = right;
        }
    };
    fill(state.p.data(), kPWords);
    fill(state.s.data(), kSWords);
}

constexpr std::size_t kHashSize = 32;
using Sha512 = std::array<unsigned char, SHA512_DIGEST_LENGTH>;
using Block = std::array<unsigned char, kHashSize>;

std::string_view view(const auto& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

Block bcrypt_hash(const Sha512& pass, const Sha512& salt) {
    Blowfish state = initial_state();
    expand_state(state, view(salt), view(pass));
    for (int i = 0; i < 64; ++i) {
        expand_state(state, {}, view(salt));
        expand_state(state, {}, view(pass));
    }
    constexpr std::string_view kText = "OxychromaticBlowfishSwatDynamite";
    std::array<std::uint32_t, 8> words{};
    std::size_t at = 0;
    for (auto& w : words) w = stream_word(kText, at);
    for (int i = 0; i < 64; ++i) {
        for (std::size_t j = 0; j < words.size(); j += 2) state.encipher(words[j], words[j + 1]);
    }
    Block out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    }
    OPENSSL_cleanse(words.data(), sizeof words);
    return out;
}

Sha512 sha512(std::string_view bytes) {
    Sha512 digest;
    SHA512(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

}  // namespace

std::optional<WipedString> bcrypt_pbkdf(std::string_view passphrase, std::string_view salt, std::size_t key_length,
                                        std::uint32_t rounds, const std::function<bool()>& keep_going) {
    if (rounds == 0 || key_length == 0 || key_length > kHashSize * kHashSize) return std::nullopt;
    const std::size_t stride = (key_length + kHashSize - 1) / kHashSize;
    const std::size_t amount = (key_length + stride - 1) / stride;
    const Sha512 pass = sha512(passphrase);
    WipedString key(std::string(key_length, '\0'));
    std::string counted_salt(salt);
    counted_salt.resize(salt.size() + 4);
    for (std::uint32_t count = 1; count <= stride; ++count) {
        for (int b = 0; b < 4; ++b) counted_salt[salt.size() + b] = static_cast<char>(count >> (24 - 8 * b));
        Block hashed = bcrypt_hash(pass, sha512(counted_salt));
        Block out = hashed;
        for (std::uint32_t round = 1; round < rounds; ++round) {
            if (!keep_going()) return std::nullopt;
            hashed = bcrypt_hash(pass, sha512(view(hashed)));
            for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= hashed[i];
        }
        for (std::size_t i = 0; i < amount; ++i) {
            const std::size_t to = i * stride + (count - 1);
            if (to >= key_length) break;
            key.value[to] = static_cast<char>(out[i]);
        }
        OPENSSL_cleanse(out.data(), out.size());
        OPENSSL_cleanse(hashed.data(), hashed.size());
    }
    return key;
}

}  // namespace skelvane::ssh
