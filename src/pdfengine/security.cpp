/*
 * Builds the revision 6 security values and the AES-256 encryption of strings and streams. The
 * constructor draws the file key, four 8-byte salts and the /Perms tail from one random source,
 * hashes each password with Hash, and stores /U, /UE, /O, /OE and /Perms for Dictionary. Strings
 * and streams both go through TPlAESEncrypt, which takes the file key and a fresh IV from that
 * same source each time one is built, so the output bytes depend on the order of random draws.
 */
#include "pdfengine/security.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/sha2.h>
#include <string.h>

#include <cstring>
#include <vector>

#include "pdfengine/pdf_syntax.h"

namespace kelvra::pdf {
namespace {

// Passwords longer than 127 bytes are cut there.
std::string_view Cut(std::string_view password) { return password.substr(0, std::min<size_t>(password.size(), 127)); }

void Wipe(std::string& s) {
  // Zeroes the bytes before clearing, so the password does not linger in the string's storage.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// AES-256-CBC without padding of whole blocks with a zero IV (for /UE and /OE).
std::string EncryptKeyNoIv(const std::array<uint8_t, 32>& intermediate, const std::array<uint8_t, 32>& fileKey) {
  aes256_ctx ctx;
  aes256_set_encrypt_key(&ctx, intermediate.data());
  uint8_t iv[16] = {};
  std::string out(32, '\0');
  // With 32 input bytes cbc_encrypt runs two blocks, and the second is chained on the first
  // ciphertext block.
  cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), 16, iv, 32,
              reinterpret_cast<uint8_t*>(out.data()), fileKey.data());
  explicit_bzero(&ctx, sizeof ctx);
  return out;
}

// Encrypts everything written through it with one IV, the IV written first.
class TPlAESEncrypt final : public TPipeline {
 public:
  TPlAESEncrypt(std::string name, TPipeline* next, const std::array<uint8_t, 32>& key, TRandomSource& random)
      : TPipeline(std::move(name), next) {
    // The key schedule is set and the IV drawn once, here; the key array is not read again after
    // construction.
    aes256_set_encrypt_key(&ctx_, key.data());
    random.Fill(iv_, sizeof iv_);
  }
  ~TPlAESEncrypt() override { explicit_bzero(&ctx_, sizeof ctx_); }

  void Write(const uint8_t* data, size_t size) override {
    if (!started_) {
      // The IV goes out ahead of the first ciphertext byte, once per stage.
      Next()->Write(iv_, sizeof iv_);
      started_ = true;
    }
    while (size > 0) {
      // Bytes collect in block_ until 16 are held; e.g. writes of 10 and then 10 bytes encrypt one
      // block and leave 4 in block_.
      size_t take = std::min(size, sizeof block_ - fill_);
      std::memcpy(block_ + fill_, data, take);
      fill_ += take;
      data += take;
      size -= take;
      if (fill_ == sizeof block_) {
        EncryptBlock();
        fill_ = 0;
      }
    }
  }
  void Finish() override {
    // An empty input still gets its IV this way, so the output is 32 bytes: the IV plus one block
    // of padding.
    if (!started_) Write(nullptr, 0);
    // PKCS#7: always at least one byte of padding.
    auto pad = static_cast<uint8_t>(16 - fill_);
    std::memset(block_ + fill_, pad, pad);
    EncryptBlock();
    fill_ = 0;
    Next()->Finish();
  }

 private:
  void EncryptBlock() {
    uint8_t out[16];
    // cbc_encrypt leaves the last ciphertext block in iv_, so each block chains onto the one
    // before it even across separate Write calls.
    cbc_encrypt(&ctx_, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), 16, iv_, 16, out, block_);
    Next()->Write(out, 16);
  }
  aes256_ctx ctx_{};
  uint8_t iv_[16];
  uint8_t block_[16];
  size_t fill_ = 0;
  bool started_ = false;
};

}  // namespace

int32_t PermissionFlags(int32_t bits) {
  // Bits 1-2 are zero, 7-8 and 13-32 one; bit 10 (extraction for accessibility) is always set.
  uint32_t p = 0xFFFFF0C0u | 0x200u;
  if (bits & 2) p |= 0x4 | 0x800;   // print, also in high quality
  if (bits & 4) p |= 0x8 | 0x400;   // modify, assemble
  if (bits & 8) p |= 0x10;          // copy
  if (bits & 16) p |= 0x20 | 0x100; // annotations and forms, fill in forms
  return static_cast<int32_t>(p);
}

std::array<uint8_t, 32> TStandardSecurity::Hash(std::string_view password, const uint8_t* salt,
                                                std::string_view userKey) {
  // k holds the running hash; 64 bytes fit the largest (SHA-512) digest, and kLength says how much
  // of it is current.
  uint8_t k[64];
  size_t kLength = 32;
  {
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
    sha256_update(&sha, 8, salt);
    sha256_update(&sha, userKey.size(), reinterpret_cast<const uint8_t*>(userKey.data()));
    sha256_digest(&sha, 32, k);
  }
  std::vector<uint8_t> k1, e;
  for (int round = 0;; ++round) {
    // Each round repeats password, current hash and userKey 64 times; e.g. a 10-byte password, a
    // 32-byte hash and an empty userKey give 42-byte units and 2688 bytes, always a multiple of 16
    // because 64 is.
    size_t unit = password.size() + kLength + userKey.size();
    k1.resize(unit * 64);
    for (int i = 0; i < 64; ++i) {
      uint8_t* p = k1.data() + unit * static_cast<size_t>(i);
      std::memcpy(p, password.data(), password.size());
      std::memcpy(p + password.size(), k, kLength);
      std::memcpy(p + password.size() + kLength, userKey.data(), userKey.size());
    }
    aes128_ctx aes;
    // AES-128 is keyed with the first 16 bytes of k, and its IV is the next 16; both lie within
    // the 32 bytes that every hash size provides.
    aes128_set_encrypt_key(&aes, k);
    uint8_t iv[16];
    std::memcpy(iv, k + 16, 16);
    e.resize(k1.size());
    cbc_encrypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), 16, iv, k1.size(), e.data(), k1.data());
    unsigned sum = 0;
    // Only the first 16 ciphertext bytes choose the next hash, by their sum modulo 3; e.g. a sum
    // of 1000 gives 1, so SHA-384 and a 48-byte k.
    for (int i = 0; i < 16; ++i) sum += e[static_cast<size_t>(i)];
    switch (sum % 3) {
      case 0: {
        sha256_ctx c;
        sha256_init(&c);
        sha256_update(&c, e.size(), e.data());
        sha256_digest(&c, 32, k);
        kLength = 32;
        break;
      }
      case 1: {
        sha384_ctx c;
        sha384_init(&c);
        sha384_update(&c, e.size(), e.data());
        sha384_digest(&c, 48, k);
        kLength = 48;
        break;
      }
      default: {
        sha512_ctx c;
        sha512_init(&c);
        sha512_update(&c, e.size(), e.data());
        sha512_digest(&c, 64, k);
        kLength = 64;
        break;
      }
    }
    // At least 64 rounds run (0 to 63). From then on the loop stops once the last ciphertext byte
    // is at most round minus 31: 32 at round 63, 33 at round 64, and so on.
    if (round >= 63 && e.back() <= static_cast<uint8_t>(round + 1 - 32)) break;
  }
  std::array<uint8_t, 32> out;
  // Only the first 32 bytes of the final hash are returned, whatever its length.
  std::memcpy(out.data(), k, 32);
  explicit_bzero(k, sizeof k);
  if (!k1.empty()) explicit_bzero(k1.data(), k1.size());
  return out;
}

TStandardSecurity::TStandardSecurity(std::string_view userPassword, std::string_view ownerPassword,
                                     int32_t permissions, TRandomSource& random)
    : random_(random), p_(PermissionFlags(permissions)) {
  random_.Fill(key_.data(), key_.size());
  std::string user(Cut(userPassword));
  std::string owner(Cut(ownerPassword));
  if (owner.empty()) {
    // Nobody knows this one, so no one can lift the restrictions.
    uint8_t bytes[24];
    random_.Fill(bytes, sizeof bytes);
    // Keeps the 48 characters after the first one of HexString's output as the owner password.
    owner = HexString(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes)).substr(1, 48);
    explicit_bzero(bytes, sizeof bytes);
  }
  uint8_t salts[32];
  random_.Fill(salts, sizeof salts);
  // One 32-byte draw is split into four 8-byte salts: user validation, user key, owner validation
  // and owner key.
  const uint8_t* userValidation = salts;
  const uint8_t* userKeySalt = salts + 8;
  const uint8_t* ownerValidation = salts + 16;
  const uint8_t* ownerKeySalt = salts + 24;

  auto h = Hash(user, userValidation, "");
  // /U is 48 bytes: the 32-byte hash, then the validation salt, then the key salt.
  u_.assign(reinterpret_cast<char*>(h.data()), 32);
  u_.append(reinterpret_cast<const char*>(userValidation), 8);
  u_.append(reinterpret_cast<const char*>(userKeySalt), 8);
  // /UE is the file key encrypted under the hash of the user password with the key salt, so the
  // user password can recover the file key.
  ue_ = EncryptKeyNoIv(Hash(user, userKeySalt, ""), key_);

  // The owner hashes take the full 48-byte /U as extra input, so /U must be complete before these
  // run.
  h = Hash(owner, ownerValidation, u_);
  o_.assign(reinterpret_cast<char*>(h.data()), 32);
  o_.append(reinterpret_cast<const char*>(ownerValidation), 8);
  o_.append(reinterpret_cast<const char*>(ownerKeySalt), 8);
  oe_ = EncryptKeyNoIv(Hash(owner, ownerKeySalt, u_), key_);
  Wipe(user);
  Wipe(owner);

  uint8_t perms[16];
  auto p = static_cast<uint32_t>(p_);
  // /P fills the first four bytes low byte first, followed by four 0xFF bytes.
  for (int i = 0; i < 4; ++i) perms[i] = static_cast<uint8_t>(p >> (8 * i));
  std::memset(perms + 4, 0xFF, 4);
  // 'T' matches /EncryptMetadata true in Dictionary; bytes 12-15 are random.
  perms[8] = 'T';
  std::memcpy(perms + 9, "adb", 3);
  random_.Fill(perms + 12, 4);
  aes256_ctx ctx;
  aes256_set_encrypt_key(&ctx, key_.data());
  uint8_t encrypted[16];
  // A single AES block under the file key, with no chaining and no IV.
  aes256_encrypt(&ctx, 16, encrypted, perms);
  explicit_bzero(&ctx, sizeof ctx);
  perms_.assign(reinterpret_cast<char*>(encrypted), 16);
}

TStandardSecurity::~TStandardSecurity() { explicit_bzero(key_.data(), key_.size()); }

std::string TStandardSecurity::Dictionary() const {
  return "<< /Filter /Standard /V 5 /R 6 /Length 256 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >>"
         " /StmF /StdCF /StrF /StdCF /O " + HexString(o_) + " /U " + HexString(u_) + " /OE " + HexString(oe_) +
         " /UE " + HexString(ue_) + " /P " + Int(p_) + " /Perms " + HexString(perms_) + " /EncryptMetadata true >>";
}

std::string TStandardSecurity::EncryptBytes(std::string_view plain) {
  TPlBuffer out("string");
  // Each string gets its own stage and so its own random IV; encrypting the same text twice gives
  // different bytes.
  TPlAESEncrypt aes("string encryption", &out, key_, random_);
  aes.WriteText(plain);
  aes.Finish();
  return out.Take();
}

std::unique_ptr<TPipeline> TStandardSecurity::MakeStage(const std::string& name, TPipeline* next) {
  // The caller owns the stage, which holds its own key schedule and IV, both set when it is
  // created.
  return std::make_unique<TPlAESEncrypt>(name, next, key_, random_);
}

}  // namespace kelvra::pdf
