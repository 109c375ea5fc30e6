#include "pdfexport/run_outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace kelvra {

namespace {

std::string Resolved(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::weakly_canonical(name, ec);
  if (!ec) return path.string();
  return std::filesystem::absolute(name, ec).lexically_normal().string();
}

std::optional<std::pair<uint64_t, uint64_t>> FileId(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}

}  // namespace

std::string TRunOutputs::Conflict(const std::string& input, const std::string& output) const {
  const std::string resolved = Resolved(output);
  const auto outputId = FileId(output);
  if (resolved == Resolved(input) || (outputId && outputId == FileId(input)))
    return "its PDF file " + output + " is the file itself";
  const std::string* earlier = nullptr;
  if (const auto it = byName_.find(resolved); it != byName_.end()) {
    earlier = &it->second;
  } else if (outputId) {
    if (const auto it = byId_.find(*outputId); it != byId_.end()) earlier = &it->second;
  }
  if (earlier) return "its PDF file " + output + " was already written for " + *earlier + " in this run";
  return {};
}

void TRunOutputs::Written(const std::string& input, const std::string& output) {
  byName_.insert_or_assign(Resolved(output), input);
  if (const auto id = FileId(output)) byId_.insert_or_assign(*id, input);
}

}  // namespace kelvra
