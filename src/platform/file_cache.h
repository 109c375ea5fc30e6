#pragma once
// Files read once and kept for everyone who asks for them again, within one budget of bytes for
// all of them together. A document that names one large file many times, or many large files,
// then costs one read of each and never more memory than the budget.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace kelvra {

class TFileCache {
 public:
  explicit TFileCache(std::uintmax_t budget) : budget_(budget) {}

  // The bytes of the regular file at path (symbolic links and relative parts resolved), read on
  // the first request for that file. nullptr when it cannot be read, is not a regular file, or
  // would take the bytes read past the budget; later requests for it get the same answer.
  std::shared_ptr<const std::string> Read(const std::string& path);
  // Forgets every file and restores the whole budget.
  void Clear();
  std::uintmax_t BytesRead() const { return used_; }
  std::uintmax_t Budget() const { return budget_; }

 private:
  std::uintmax_t budget_;
  std::uintmax_t used_ = 0;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;  // by resolved path
};

}  // namespace kelvra
