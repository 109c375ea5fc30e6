#pragma once
// Which reader class loads a stream: by the engine's load format name, by the file's extension
// (which decides over the content), else by looking at the first bytes.
#include <string>

namespace kelvra {

class TStream;
class TDefaultReaderWriter;

// After a UTF-8 byte-order mark (when there is one) and blanks, tabs, line ends and backspaces,
// the exact bytes "{\rtf". Rewinds the stream.
bool LooksLikeRTF(TStream& stream);
// Within the first 2000 bytes and before any zero byte, a short tag (at most 8 characters
// between the brackets, no carriage return) that is "html", "body", "title", "h1", "p", "br" or
// "b" in any case, or that begins with "?xml". Rewinds the stream.
bool LooksLikeHTML(TStream& stream);

// The class name to create. loadExtension is the upper-cased extension with its dot, or empty.
std::string ChooseReaderName(TStream& stream, const std::string& loadExtension, const std::string& textLoadFormat,
                             const TDefaultReaderWriter& names);

}  // namespace kelvra
