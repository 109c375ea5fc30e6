#include "platform/file_cache.h"

#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/pictures/graphic.h"
#include "platform/streams.h"

namespace kelvra {

namespace {

// The path with every link and "." or ".." resolved, so that two spellings of one file share
// its entry; empty when the file does not exist.
std::string ResolvedPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The whole file when it holds at most limit bytes; nullptr when it cannot be opened, holds
// more, or grew while it was read (one byte more than its size was asked for to tell).
std::shared_ptr<const std::string> ReadAtMost(const std::string& path, std::uintmax_t limit) {
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);  // raises for anything but a regular file
    const int64_t size = file.Size();
    if (size < 0 || static_cast<std::uintmax_t>(size) > limit) return nullptr;
    auto bytes = std::make_shared<std::string>();
    bytes->resize(static_cast<size_t>(size) + 1);
    const int64_t n = file.Read(bytes->data(), static_cast<int64_t>(bytes->size()));
    if (n < 0 || n > size) return nullptr;
    bytes->resize(static_cast<size_t>(n));
    return bytes;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<const std::string> TFileCache::Read(const std::string& path) {
  const std::string key = ResolvedPath(path);
  if (key.empty()) return nullptr;
  if (auto it = files_.find(key); it != files_.end()) return it->second;
  std::shared_ptr<const std::string> bytes = ReadAtMost(key, budget_ - used_);
  if (bytes) used_ += bytes->size();
  files_.emplace(key, bytes);
  return bytes;
}

bool TFileCache::HasRead(const std::string& path) const {
  const auto it = files_.find(ResolvedPath(path));
  return it != files_.end() && it->second;
}

bool TFileCache::Charge(std::uintmax_t bytes) {
  if (bytes > budget_ - used_) return false;
  used_ += bytes;
  return true;
}

TFileCache::TDecoded TFileCache::Decoded(const std::string& path, const std::string& kind) const {
  const auto it = decoded_.find(path + '\n' + kind);
  return it == decoded_.end() ? TDecoded{} : it->second;
}

void TFileCache::KeepDecoded(const std::string& path, const std::string& kind, TDecoded decoded) {
  decoded_[path + '\n' + kind] = std::move(decoded);
}

std::string TFileCache::LeftOutWarning() const {
  // Each part reads right for one thing and for many: {words after "1 picture was ", words after
  // "N pictures were "}.
  struct TWords {
    TLeftOutReason Why;
    std::string One, Many;
  };
  const std::string budgetWhy = "left out: the document's pictures need more than the " +
                                std::to_string(budget_ / (1024 * 1024)) + " MiB of memory they may take together";
  const TWords reasons[] = {
      {TLeftOutReason::Budget, budgetWhy, budgetWhy},
      {TLeftOutReason::HeaderFooterRoom, "left out: the lines of its header or footer fill the room the item may take",
       "left out: the lines of their header or footer fill the room the item may take"},
      {TLeftOutReason::JpegData, "left out: its JPEG data is too short to hold the frame its header gives",
       "left out: their JPEG data is too short to hold the frames their headers give"},
      {TLeftOutReason::PlaybackStopped, "drawn in part: its drawing passes what one picture may take",
       "drawn in part: their drawing passes what one picture may take"},
      {TLeftOutReason::JpegFrame, "left out: its JPEG frame is past the decoding limits and could not be decoded smaller",
       "left out: their JPEG frames are past the decoding limits and could not be decoded smaller"},
      {TLeftOutReason::OffSheet, "left out: it is placed wholly off the sheet",
       "left out: they are placed wholly off the sheet"},
  };
  static_assert(std::size(reasons) == kLeftOutReasons, "every reason has its words");
  std::string warning;
  const auto add = [&](int n, const char* one, const char* many, const std::string& oneWords,
                       const std::string& manyWords) {
    if (!warning.empty()) warning += "; ";
    warning += std::to_string(n) + (n == 1 ? one + oneWords : many + manyWords);
  };
  for (const TWords& r : reasons)
    if (const int n = PicturesLeftOut(r.Why); n > 0) add(n, " picture was ", " pictures were ", r.One, r.Many);
  if (headerFooterLinesCut_ > 0)
    add(headerFooterLinesCut_, " header or footer line was ", " header or footer lines were ",
        "cut: it passes the room the item may take", "cut: they pass the room the item may take");
  return warning;
}

void TFileCache::Clear() {
  files_.clear();
  decoded_.clear();
  used_ = 0;
  leftOut_ = {};
  headerFooterLinesCut_ = 0;
}

}  // namespace kelvra
