/*
 * Implements the four filter stages and the chain that links them. Each stage turns the bytes from
 * Write into encoded bytes for Next(). On Finish it flushes what it holds, writes its end marker
 * if it has one, and passes Finish on. TFilterChain builds the encoding stage next to the sink
 * first, so data written at Head goes through compression, then the ASCII encoding, then the sink.
 */
#include "pdfengine/stream_filters.h"

#include <algorithm>

namespace kelvra::pdf {

// ---- Flate

TPlFlate::TPlFlate(std::string name, TPipeline* next, int level) : TPipeline(std::move(name), next) {
  // A failed init throws from the constructor, so no object ever holds an unstarted stream.
  if (deflateInit(&zs_, level) != Z_OK) Fail("cannot start compression");
}

TPlFlate::~TPlFlate() { deflateEnd(&zs_); }

void TPlFlate::Run(const uint8_t* data, size_t size, int flush) {
  // zlib counts in 32-bit units; feed large inputs in slices.
  do {
    // Inputs over 1 GiB are fed in 1 GiB slices; only the last slice carries the caller's flush
    // mode.
    uInt slice = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = slice;
    data += slice;
    size -= slice;
    int mode = size == 0 ? flush : Z_NO_FLUSH;
    int rc;
    // The inner loop repeats while zlib fills the whole output buffer, since more output may be
    // pending. In finish mode it also repeats until zlib reports the stream end.
    do {
      zs_.next_out = out_.data();
      zs_.avail_out = static_cast<uInt>(out_.size());
      rc = deflate(&zs_, mode);
      if (rc == Z_STREAM_ERROR) Fail("compression failed");
      size_t produced = out_.size() - zs_.avail_out;
      if (produced) Next()->Write(out_.data(), produced);
    } while (zs_.avail_out == 0 || (mode == Z_FINISH && rc != Z_STREAM_END));
  } while (size > 0);
}

void TPlFlate::Write(const uint8_t* data, size_t size) {
  if (state_ != TState::Open) Fail("write after finish");
  if (size) Run(data, size, Z_NO_FLUSH);
}

void TPlFlate::Finish() {
  if (state_ == TState::Open) {
    // The guard keeps a second Finish from finishing zlib twice, but every call still forwards
    // Finish.
    Run(nullptr, 0, Z_FINISH);
    state_ = TState::Finished;
  }
  Next()->Finish();
}

// ---- RunLength

void TPlRunLength::Write(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) Put(data[i]);
}

void TPlRunLength::Put(uint8_t b) {
  if (runLength_ > 0) {
    // A run grows to at most 128 bytes, the longest that one length byte can express.
    if (b == runByte_ && runLength_ < 128) {
      ++runLength_;
      return;
    }
    EmitRun();
  }
  literal_.push_back(b);
  size_t n = literal_.size();
  // Three equal bytes are worth a run of their own.
  if (n >= 3 && literal_[n - 2] == b && literal_[n - 3] == b) {
    literal_.resize(n - 3);
    EmitLiteral();
    runByte_ = b;
    runLength_ = 3;
    return;
  }
  // 128 literal bytes are the most one length byte (127) can cover.
  if (n == 128) EmitLiteral();
}

void TPlRunLength::EmitLiteral() {
  if (literal_.empty()) return;
  uint8_t length = static_cast<uint8_t>(literal_.size() - 1);
  Next()->Write(&length, 1);
  Next()->Write(literal_.data(), literal_.size());
  literal_.clear();
}

void TPlRunLength::EmitRun() {
  // E.g. a run of 3 writes 254, and a run of 128 writes 129.
  uint8_t pair[2] = {static_cast<uint8_t>(257 - runLength_), runByte_};
  Next()->Write(pair, 2);
  runLength_ = 0;
}

void TPlRunLength::Finish() {
  if (runLength_ > 0) EmitRun();
  EmitLiteral();
  uint8_t eod = 128;
  Next()->Write(&eod, 1);
  Next()->Finish();
}

// ---- ASCII85

void TPlASCII85::Out(const char* chars, size_t n) {
  Next()->Write(reinterpret_cast<const uint8_t*>(chars), n);
  column_ += n;
  // The newline goes after the group that reaches 72, so a line can hold up to 76 characters.
  if (column_ >= 72) {
    Next()->WriteText("\n");
    column_ = 0;
  }
}

void TPlASCII85::EmitGroup(size_t bytes) {
  uint32_t value = (uint32_t{group_[0]} << 24) | (uint32_t{group_[1]} << 16) | (uint32_t{group_[2]} << 8) | group_[3];
  // Only a full group of zeros becomes 'z'; a final partial group of one zero byte is written as
  // "!!".
  if (bytes == 4 && value == 0) {
    Out("z", 1);
    return;
  }
  char chars[5];
  // Digits fill from the right, so chars ends up most significant first; a partial group of n
  // bytes keeps only the first n+1.
  for (int i = 4; i >= 0; --i) {
    chars[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
  Out(chars, bytes + 1);
}

void TPlASCII85::Write(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    group_[fill_++] = data[i];
    if (fill_ == 4) {
      EmitGroup(4);
      fill_ = 0;
    }
  }
}

void TPlASCII85::Finish() {
  if (fill_ > 0) {
    // Zero-padding the rest of the group lets the full conversion run; EmitGroup then drops the
    // extra characters.
    for (size_t i = fill_; i < 4; ++i) group_[i] = 0;
    EmitGroup(fill_);
    fill_ = 0;
  }
  Next()->WriteText("~>");
  Next()->Finish();
}

// ---- ASCIIHex

void TPlASCIIHex::Write(const uint8_t* data, size_t size) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // Each byte adds at most three characters, so flushing at 120 keeps used within 122 of the 129
  // slots.
  char line[129];
  size_t used = 0;
  for (size_t i = 0; i < size; ++i) {
    line[used++] = digits[data[i] >> 4];
    line[used++] = digits[data[i] & 15];
    column_ += 2;
    // A newline follows every 64 hex digits (32 bytes), counted across Write calls by column_.
    if (column_ >= 64) {
      line[used++] = '\n';
      column_ = 0;
    }
    if (used >= 120) {
      Next()->Write(reinterpret_cast<uint8_t*>(line), used);
      used = 0;
    }
  }
  if (used) Next()->Write(reinterpret_cast<uint8_t*>(line), used);
}

void TPlASCIIHex::Finish() {
  Next()->WriteText(">");
  Next()->Finish();
}

// ---- Chain

TFilterChain::TFilterChain(const std::string& name, TPipeline* sink, TCompression compression,
                           TEncoding encoding, std::string_view innerFilter)
    : head_(sink) {
  std::vector<std::string> filters;
  switch (encoding) {
    case TEncoding::ASCII85:
      stages_.push_back(std::make_unique<TPlASCII85>(name + " (ASCII85)", head_));
      filters.push_back("/ASCII85Decode");
      break;
    case TEncoding::ASCIIHex:
      stages_.push_back(std::make_unique<TPlASCIIHex>(name + " (ASCIIHex)", head_));
      filters.push_back("/ASCIIHexDecode");
      break;
    case TEncoding::None:
      break;
  }
  // The compression stage gets the encoding stage as its next, so the encoding is applied to
  // already compressed data.
  if (!stages_.empty()) head_ = stages_.back().get();
  switch (compression) {
    case TCompression::Flate:
    case TCompression::FastFlate:
      stages_.push_back(std::make_unique<TPlFlate>(name + " (Flate)", head_,
                                                   compression == TCompression::FastFlate ? 1 : Z_DEFAULT_COMPRESSION));
      filters.push_back("/FlateDecode");
      break;
    case TCompression::RunLength:
      stages_.push_back(std::make_unique<TPlRunLength>(name + " (RunLength)", head_));
      filters.push_back("/RunLengthDecode");
      break;
    case TCompression::None:
      break;
  }
  head_ = stages_.empty() ? sink : stages_.back().get();
  if (!innerFilter.empty()) filters.emplace_back(innerFilter);
  std::string joined;
  for (const std::string& f : filters) {
    if (!joined.empty()) joined += ' ';
    joined += f;
  }
  // Brackets appear only for more than one filter; e.g. Flate with ASCII85 gives "[/ASCII85Decode
  // /FlateDecode]", Flate alone gives "/FlateDecode", and no filters give "".
  filter_ = filters.size() > 1 ? "[" + joined + "]" : joined;
}

}  // namespace kelvra::pdf
