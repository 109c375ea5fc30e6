#pragma once
// Reads RTF text into a fresh engine, as a file of that format would be read.
#include <memory>
#include <string>

#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"

namespace kelvra {

inline std::unique_ptr<TWPRTFTextIo> LoadRtf(const std::string& rtf) {
  StartReaderUnits();
  auto engine = std::make_unique<TWPRTFTextIo>();
  engine->TextLoadFormat = "RTF";
  TMemoryStream stream(rtf);
  engine->LoadFromStream(stream);
  return engine;
}

}  // namespace kelvra
