#pragma once
// The PDF files one conversion run has written. A run converts many inputs into one folder or
// beside each input; nothing of the run may be lost on the way: an output that names its own
// input would replace the document being converted, and a second input that maps to an output
// already written in this run would silently replace the first one's PDF. Files that existed
// before the run are no concern here: they are replaced as usual, unless they are inputs of the
// run themselves.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace kelvra {

class TRunOutputs {
 public:
  // Why input must not be converted into output: empty when it may. Names are compared after
  // resolving them (symbolic links, "." and ".."), and existing files also by their identity on
  // disk, so two spellings of one file are one file.
  std::string Conflict(const std::string& input, const std::string& output) const;
  // Records a file the run is to convert: no other file's PDF may replace it, whether it comes
  // before or after that file.
  void Listed(const std::string& input);
  // Records that input was converted into output.
  void Written(const std::string& input, const std::string& output);

 private:
  using TFileId = std::pair<uint64_t, uint64_t>;  // device and inode
  // Each written output's input, by the output's resolved name and by its identity on disk.
  std::unordered_map<std::string, std::string> byName_;
  std::map<TFileId, std::string> byId_;
  // The run's inputs, by resolved name and by identity, each as it was listed.
  std::unordered_map<std::string, std::string> inputsByName_;
  std::map<TFileId, std::string> inputsById_;
};

}  // namespace kelvra
