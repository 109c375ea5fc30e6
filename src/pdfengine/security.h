#pragma once
// The standard security handler, revision 6 (AES-256): the keys and the encryption dictionary
// from the passwords and permissions, and the encryption of strings and streams (AES-256 in
// CBC mode, a fresh random IV in front of each, PKCS#7 padding).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdfengine/pdf_writer.h"
#include "pdfengine/sources.h"

namespace kelvra::pdf {

// The permission flags word /P from the engine's permission bits (printing, changing, copying,
// forms); everything else that PDF lets a user do without a bit stays allowed.
int32_t PermissionFlags(int32_t encryptionBits);

class TStandardSecurity final : public TCrypt {
 public:
  // Passwords as UTF-8; an empty owner password is replaced by a random one. The passwords are
  // used here and not kept.
  TStandardSecurity(std::string_view userPassword, std::string_view ownerPassword, int32_t permissions,
                    TRandomSource& random);
  ~TStandardSecurity() override;

  // The /Encrypt dictionary (its strings are never encrypted).
  std::string Dictionary() const;

  std::string EncryptBytes(std::string_view plain) override;
  std::unique_ptr<TPipeline> MakeStage(const std::string& name, TPipeline* next) override;

  // The revision 6 hash (ISO 32000-2, algorithm 2.B), exposed for tests.
  static std::array<uint8_t, 32> Hash(std::string_view password, const uint8_t* salt, std::string_view userKey);

 private:
  TRandomSource& random_;
  std::array<uint8_t, 32> key_{};
  std::string u_, ue_, o_, oe_, perms_;
  int32_t p_ = 0;
};

}  // namespace kelvra::pdf
