/*
 * Keeps track of the files one conversion run touches so that an output never replaces a document
 * of the run. Listed records each input, and Written records each finished conversion. Conflict
 * checks a proposed output against three things in turn: the input itself, every listed input, and
 * every output already written. Inputs must be listed before any conversion starts, so that an
 * input later in the run is protected from an earlier one's PDF. Each file is keyed twice, by its
 * resolved name and by its device and inode when it exists.
 */
#include "pdfexport/run_outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace kelvra {

namespace {

// weakly_canonical resolves symbolic links for the part of the path that exists. When it fails,
// the absolute, lexically normalised name is used instead.
std::string Resolved(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::weakly_canonical(name, ec);
  if (!ec) return path.string();
  return std::filesystem::absolute(name, ec).lexically_normal().string();
}

// An output that has not been written yet has no identity, so it can only be matched by name.
std::optional<std::pair<uint64_t, uint64_t>> FileId(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}

// The file a name refers to, by resolved name or else by identity on disk; nullptr when none.
template <typename ById>
const std::string* Lookup(const std::unordered_map<std::string, std::string>& byName, const ById& byId,
                          const std::string& resolved, const std::optional<std::pair<uint64_t, uint64_t>>& id) {
  if (const auto it = byName.find(resolved); it != byName.end()) return &it->second;
  if (id) {
    if (const auto it = byId.find(*id); it != byId.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

// The checks run from the most serious to the least, and the first one that matches gives the
// message.
std::string TRunOutputs::Conflict(const std::string& input, const std::string& output) const {
  const std::string resolved = Resolved(output);
  const auto outputId = FileId(output);
  if (resolved == Resolved(input) || (outputId && outputId == FileId(input)))
    return "its PDF file " + output + " is the file itself";
  if (const std::string* other = Lookup(inputsByName_, inputsById_, resolved, outputId))
    return "its PDF file " + output + " is " + *other + ", an input of this run";
  // The same input converted again only rewrites its own PDF: nothing of the run is lost.
  if (const std::string* earlier = Lookup(byName_, byId_, resolved, outputId);
      earlier && Resolved(*earlier) != Resolved(input))
    return "its PDF file " + output + " was already written for " + *earlier + " in this run";
  return {};
}

void TRunOutputs::Listed(const std::string& input) {
  // try_emplace keeps the first spelling listed for a file, so a later duplicate listing does not
  // rename it.
  inputsByName_.try_emplace(Resolved(input), input);
  if (const auto id = FileId(input)) inputsById_.try_emplace(*id, input);
}

void TRunOutputs::Written(const std::string& input, const std::string& output) {
  // insert_or_assign means the newest writer of an output is the one named in later conflicts.
  byName_.insert_or_assign(Resolved(output), input);
  if (const auto id = FileId(output)) byId_.insert_or_assign(*id, input);
}

}  // namespace kelvra
