#pragma once
// Files read once and kept for everyone who asks for them again, within one budget of bytes for
// all of them together. A document that names one large file many times, or many large files,
// then costs one read of each and never more memory than the budget.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace kelvra {

class TGraphic;

class TFileCache {
 public:
  explicit TFileCache(std::uintmax_t budget) : budget_(budget) {}

  // The bytes of the regular file at path (symbolic links and relative parts resolved), read on
  // the first request for that file. nullptr when it cannot be read, is not a regular file, or
  // would take the bytes read past the budget; later requests for it get the same answer.
  std::shared_ptr<const std::string> Read(const std::string& path);
  // Counts bytes made from the files (a decoded picture, which can be many times its file)
  // against the same budget. False, counting nothing, when they do not fit in what is left.
  bool Charge(std::uintmax_t bytes);
  // A picture decoded from the file at path for objects of one kind, kept so that later links to
  // the file share its data instead of decoding it again.
  struct TDecoded {
    std::shared_ptr<const TGraphic> Graphic;
    std::string DataType;  // the format the objects record with it
  };
  // The picture kept for path and kind; nullptr (in Graphic) when none.
  TDecoded Decoded(const std::string& path, const std::string& kind) const;
  void KeepDecoded(const std::string& path, const std::string& kind, TDecoded decoded);
  // Forgets every file and restores the whole budget.
  void Clear();
  // The bytes read and charged so far.
  std::uintmax_t BytesRead() const { return used_; }
  std::uintmax_t Budget() const { return budget_; }

 private:
  std::uintmax_t budget_;
  std::uintmax_t used_ = 0;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;  // by resolved path
  std::unordered_map<std::string, TDecoded> decoded_;  // by path and kind
};

}  // namespace kelvra
