#include "platform/pictures/jpeg_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/streams.h"

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace kelvra {
namespace {

// libjpeg reports a fatal error by calling error_exit, which by default prints and ends the
// process. Ours copies the message and jumps back to the decoder's last setjmp. Only libjpeg's
// C frames lie between the two, so no destructor is skipped.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings;
  int maxScans;  // the scans the decoder may read before it gives up
};

// Progressive files may hold any number of scans, each a full pass over the image; a hostile
// file with thousands of tiny scans would take minutes. Real encoders write about ten.
constexpr int kMaxScans = 500;
// The decoder's own buffers (whole-image coefficient arrays of progressive files).
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;
// A frame past the pixel limit coded in several scans is decoded reduced only while its scans
// times its blocks stay within this: sixteen scans of a colour frame at the pixel limit, where
// ordinary progressive files hold about ten. Every scan is read at full size whatever the step.
constexpr int64_t kMaxReducedScanBlocks = 16 * 3 * (kMaxPicturePixels / 64);
// The bytes a stream source reads at a time.
constexpr size_t kStreamSourceBuffer = 16 * 1024;

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (level -1) are counted, trace messages ignored: nothing reaches the terminal.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++reinterpret_cast<ErrorManager*>(cinfo->err)->warnings;
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (d->input_scan_number > err->maxScans) {
    std::snprintf(err->message, sizeof err->message, "JPEG file has more than %d scans", err->maxScans);
    std::longjmp(err->jump, 1);
  }
}

// A source over a stream: read a buffer at a time, segments skipped by seeking past them. Plain
// data only: the buffer belongs to the caller.
struct StreamSource {
  jpeg_source_mgr pub;
  TStream* stream;
  JOCTET* buffer;
  size_t capacity;
};

void InitStreamSource(j_decompress_ptr) {}
void TermStreamSource(j_decompress_ptr) {}

boolean FillFromStream(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  int64_t n = 0;
  try {
    n = src->stream->Read(src->buffer, static_cast<int64_t>(src->capacity));
  } catch (...) {
    n = 0;  // a read error ends the data; nothing may unwind through the decoder
  }
  if (n <= 0) {
    // As libjpeg's own sources do: an end-of-image marker ends what is looked for.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(n);
  return TRUE;
}

void SkipInStream(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  if (count <= 0) return;
  const auto inBuffer = static_cast<size_t>(count) <= src->pub.bytes_in_buffer ? static_cast<size_t>(count)
                                                                                  : src->pub.bytes_in_buffer;
  src->pub.next_input_byte += inBuffer;
  src->pub.bytes_in_buffer -= inBuffer;
  if (const auto rest = static_cast<int64_t>(count) - static_cast<int64_t>(inBuffer); rest > 0) {
    try {
      src->stream->Seek(rest, TSeekOrigin::soCurrent);
    } catch (...) {
      // The next read then finds what it finds, or the end.
    }
  }
}

// Owns the decompressor for the whole decode; set-up and clean-up happen outside the frames
// that call setjmp.
struct Session {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  bool created = false;
  bool multiScan = false;  // read with the header: the data is coded in several scans

  Session() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    std::memset(&progress, 0, sizeof progress);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    err.maxScans = kMaxScans;
    progress.progress_monitor = ProgressMonitor;
  }
  ~Session() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

TJPEGColorSpace SpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE: return TJPEGColorSpace::Grayscale;
    case JCS_RGB: return TJPEGColorSpace::RGB;
    case JCS_YCbCr: return TJPEGColorSpace::YCbCr;
    case JCS_CMYK: return TJPEGColorSpace::CMYK;
    case JCS_YCCK: return TJPEGColorSpace::YCCK;
    default: return TJPEGColorSpace::Unknown;
  }
}

// Reads the header, from data or (when given) from a stream source, and chooses the output colour
// space. Only trivially destructible objects live in this frame.
bool ReadHeader(Session& s, std::string_view data, StreamSource* source) {
  if (setjmp(s.err.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  s.cinfo.progress = &s.progress;
  if (source) s.cinfo.src = &source->pub;
  else jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&s.cinfo, TRUE);
  s.multiScan = jpeg_has_multiple_scans(&s.cinfo);
  switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: s.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_RGB:
    case JCS_YCbCr: s.cinfo.out_color_space = JCS_RGB; break;
    case JCS_CMYK:
    case JCS_YCCK: s.cinfo.out_color_space = JCS_CMYK; break;  // libjpeg turns YCCK into CMYK
    default:
      std::snprintf(s.err.message, sizeof s.err.message, "Unsupported JPEG colour space (%d components)",
                    s.cinfo.num_components);
      return false;
  }
  return true;
}

// Decodes every row into pixels of `components` bytes (sized by the caller): 3 for RGB, 1 for
// grey data kept grey. Only trivially destructible objects live in this frame.
bool ReadPixels(Session& s, uint8_t* pixels, int components, JDIMENSION expectedWidth, JDIMENSION expectedHeight) {
  if (setjmp(s.err.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  const JDIMENSION width = s.cinfo.output_width;
  const int comps = s.cinfo.output_components;
  if (width != expectedWidth || s.cinfo.output_height != expectedHeight ||
      (comps != 1 && comps != 3 && comps != 4) || (components == 1 && comps != 1)) {
    std::snprintf(s.err.message, sizeof s.err.message, "Unexpected JPEG output layout");
    return false;
  }
  // Adobe's writers store CMYK inverted (0 = full ink); their marker tells us so.
  const bool inverted = s.cinfo.saw_Adobe_marker;
  JSAMPARRAY row = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo), JPOOL_IMAGE,
                                                width * static_cast<JDIMENSION>(comps), 1);
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    const JDIMENSION y = s.cinfo.output_scanline;
    if (jpeg_read_scanlines(&s.cinfo, row, 1) != 1) break;
    const JSAMPLE* src = row[0];
    if (components == 1) {
      std::memcpy(pixels + static_cast<size_t>(y) * width, src, width);
      continue;
    }
    uint8_t* dst = pixels + static_cast<size_t>(y) * width * 3;
    for (JDIMENSION x = 0; x < width; ++x, dst += 3) {
      if (comps == 1) {
        dst[0] = dst[1] = dst[2] = src[x];
      } else if (comps == 3) {
        std::memcpy(dst, src + x * 3, 3);
      } else {
        const JSAMPLE* p = src + x * 4;
        unsigned c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        dst[0] = static_cast<uint8_t>((c * k + 127) / 255);
        dst[1] = static_cast<uint8_t>((m * k + 127) / 255);
        dst[2] = static_cast<uint8_t>((yy * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

// Decodes every block of the opened data at an eighth of each side, one row at a time that is
// dropped as soon as it is read. Only trivially destructible objects live in this frame.
bool ReadEveryBlock(Session& s) {
  if (setjmp(s.err.jump)) return false;
  s.cinfo.scale_num = 1;
  s.cinfo.scale_denom = 8;
  jpeg_start_decompress(&s.cinfo);
  const JDIMENSION samples = s.cinfo.output_width * static_cast<JDIMENSION>(s.cinfo.output_components);
  JSAMPARRAY row = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo), JPOOL_IMAGE, samples, 1);
  while (s.cinfo.output_scanline < s.cinfo.output_height)
    if (jpeg_read_scanlines(&s.cinfo, row, 1) != 1) break;
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

// The compressor's state for one encode, destroyed whatever happens.
struct EncodeSession {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;

  EncodeSession() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
  }
  ~EncodeSession() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
  EncodeSession(const EncodeSession&) = delete;
  EncodeSession& operator=(const EncodeSession&) = delete;
};

// Compresses pixels of `components` bytes (3: RGB, 1: grey). Only trivially destructible objects
// live in this frame (it calls setjmp).
bool Compress(EncodeSession& s, int32_t width, int32_t height, const uint8_t* pixels, int components, int quality) {
  if (setjmp(s.err.jump)) return false;
  jpeg_create_compress(&s.cinfo);
  s.created = true;
  jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
  s.cinfo.image_width = static_cast<JDIMENSION>(width);
  s.cinfo.image_height = static_cast<JDIMENSION>(height);
  s.cinfo.input_components = components;
  s.cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&s.cinfo);
  jpeg_set_quality(&s.cinfo, quality, TRUE);
  jpeg_start_compress(&s.cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
  while (s.cinfo.next_scanline < s.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(pixels + static_cast<size_t>(s.cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&s.cinfo, &row, 1);
  }
  jpeg_finish_compress(&s.cinfo);
  return true;
}

bool EncodePixels(int32_t width, int32_t height, const uint8_t* pixels, int components, int quality, std::string& out,
                  std::string& error) {
  if (width <= 0 || height <= 0 || !pixels) {
    error = "Empty image";
    return false;
  }
  EncodeSession s;
  if (!Compress(s, width, height, pixels, components, std::clamp(quality, 1, 100))) {
    error = s.err.message;
    return false;
  }
  out.assign(reinterpret_cast<const char*>(s.buffer), s.size);
  return true;
}

// Reads the header of data (or of the stream source, when given) into the session; the error
// text when there is none to read.
bool OpenJpeg(Session& s, std::string_view data, std::string& error, StreamSource* source = nullptr) {
  if (!source && data.empty()) {
    error = "Empty JPEG data";
    return false;
  }
  if (ReadHeader(s, data, source)) return true;
  error = s.err.message;
  return false;
}

TJPEGInfo InfoOf(const Session& s) {
  const jpeg_decompress_struct& cinfo = s.cinfo;
  TJPEGInfo info;
  info.Width = static_cast<int32_t>(cinfo.image_width);
  info.Height = static_cast<int32_t>(cinfo.image_height);
  info.Components = cinfo.num_components;
  info.ColorSpace = SpaceOf(cinfo.jpeg_color_space);
  info.Progressive = cinfo.progressive_mode;
  info.AdobeInverted = cinfo.saw_Adobe_marker &&
                       (info.ColorSpace == TJPEGColorSpace::CMYK || info.ColorSpace == TJPEGColorSpace::YCCK);
  info.BitsPerComponent = cinfo.data_precision;
  info.Arithmetic = cinfo.arith_code;
  // The header's reading set each component's size in blocks from its sampling factors.
  for (int c = 0; c < cinfo.num_components; ++c)
    info.Blocks += int64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  info.MultiScan = s.multiScan;
  return info;
}

// The header of a session that opened, or (opened false) of one whose decoder refused the frame's
// side: it reads the frame's size before it refuses it, so the size is known though the data is
// never decoded.
bool HeaderOf(const Session& s, bool opened, TJPEGInfo& info) {
  if (opened) {
    info = InfoOf(s);
    return true;
  }
  if (s.err.pub.msg_code != JERR_IMAGE_TOO_BIG || s.cinfo.image_width == 0 || s.cinfo.image_height == 0) return false;
  info = {};
  info.Width = static_cast<int32_t>(s.cinfo.image_width);
  info.Height = static_cast<int32_t>(s.cinfo.image_height);
  info.Components = s.cinfo.num_components;
  info.Progressive = s.cinfo.progressive_mode;
  info.BitsPerComponent = s.cinfo.data_precision;
  info.Arithmetic = s.cinfo.arith_code;
  info.SideRefused = true;
  return true;
}

// Decodes the opened data at 1/step into width x height pixels of `components` bytes (3: RGB; 1:
// grey data kept grey), as sized by the caller from the frame; the pixels within maxPixels.
bool DecodePixels(Session& s, int step, int components, int32_t width, int32_t height, int64_t maxPixels,
                  std::vector<uint8_t>& pixels, std::string& error) {
  s.cinfo.scale_num = 1;
  s.cinfo.scale_denom = static_cast<unsigned>(step);
  try {
    CheckPictureSize(width, height, maxPixels);
    if (width == 0 || height == 0) throw EInvalidGraphic("JPEG image is empty");
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components));
  } catch (const EInvalidGraphic& e) {
    error = e.Message;
    return false;
  } catch (const std::bad_alloc&) {
    error = "Not enough memory for the JPEG image";
    return false;
  }
  if (!ReadPixels(s, pixels.data(), components, static_cast<JDIMENSION>(width), static_cast<JDIMENSION>(height))) {
    error = s.err.message;
    return false;
  }
  return true;
}

}  // namespace

bool ReadJpegInfo(std::string_view data, TJPEGInfo& info, std::string& error) {
  Session s;
  const bool opened = OpenJpeg(s, data, error);
  return HeaderOf(s, opened, info);
}

bool ReadJpegInfo(TStream& stream, TJPEGInfo& info, std::string& error) {
  std::vector<JOCTET> buffer(kStreamSourceBuffer);
  StreamSource source{};
  source.pub.init_source = InitStreamSource;
  source.pub.fill_input_buffer = FillFromStream;
  source.pub.skip_input_data = SkipInStream;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermStreamSource;
  source.stream = &stream;
  source.buffer = buffer.data();
  source.capacity = buffer.size();
  Session s;
  const bool opened = OpenJpeg(s, {}, error, &source);
  return HeaderOf(s, opened, info);
}

bool JpegPassesThrough(const TJPEGInfo& info) {
  if (info.Width <= 0 || info.Height <= 0 || info.BitsPerComponent != 8 || info.Arithmetic || info.SideRefused)
    return false;
  switch (info.ColorSpace) {
    case TJPEGColorSpace::Grayscale:
    case TJPEGColorSpace::RGB:
    case TJPEGColorSpace::YCbCr:
    case TJPEGColorSpace::CMYK:
    case TJPEGColorSpace::YCCK:
      return true;
    default:
      return false;
  }
}

bool JpegFrameTooLarge(const TJPEGInfo& info) { return info.SideRefused || !IsPictureSize(info.Width, info.Height); }

bool JpegTooShortForFrame(const TJPEGInfo& info, std::uintmax_t bytes) {
  // One bit a block is the least a Huffman-coded scan codes (a baseline one codes two: the DC
  // difference and the end of block); real photos hold many times that, flat ones with tables
  // made for them about twice.
  if (info.Arithmetic && !JpegFrameTooLarge(info)) return false;
  return bytes < static_cast<std::uintmax_t>(std::max<int64_t>(info.Blocks, 0)) / 8;
}

std::uintmax_t JpegCoefficientBytes(const TJPEGInfo& info) {
  return info.MultiScan ? static_cast<std::uintmax_t>(std::max<int64_t>(info.Blocks, 0)) * sizeof(JBLOCK) : 0;
}

TJpegReduction JpegReduction(const TJPEGInfo& info) {
  if (info.SideRefused || info.Width <= 0 || info.Height <= 0) return {};
  // Data in several scans holds the whole frame's coefficients, whatever the step.
  const std::uintmax_t coefficients = JpegCoefficientBytes(info);
  if (coefficients > static_cast<std::uintmax_t>(kMaxDecoderMemory)) return {};
  const std::uintmax_t bytesPerPixel = info.ColorSpace == TJPEGColorSpace::Grayscale ? 1 : 3;
  for (const int step : {2, 4, 8}) {
    const int64_t width = (int64_t{info.Width} + step - 1) / step, height = (int64_t{info.Height} + step - 1) / step;
    if (IsPictureSize(width, height))
      return {step, static_cast<int32_t>(width), static_cast<int32_t>(height),
              static_cast<std::uintmax_t>(width * height) * bytesPerPixel + coefficients};
  }
  return {};
}

bool EncodeJpeg(int32_t width, int32_t height, const uint8_t* rgb, int quality, std::string& out, std::string& error) {
  return EncodePixels(width, height, rgb, 3, quality, out, error);
}

bool ReduceJpeg(std::string_view data, std::string& out, std::string& error) {
  Session s;
  if (!OpenJpeg(s, data, error)) return false;
  const TJPEGInfo info = InfoOf(s);
  const std::string frame = "JPEG frame " + std::to_string(info.Width) + " x " + std::to_string(info.Height);
  if (!JpegFrameTooLarge(info)) {
    error = frame + " is within the pixel limit";
    return false;
  }
  // The bytes bound the work: a reduced decode still reads every block of the frame.
  if (JpegTooShortForFrame(info, data.size())) {
    error = "JPEG data is too short for its frame";
    return false;
  }
  const TJpegReduction reduction = JpegReduction(info);
  if (reduction.Step == 0) {
    error = frame + " cannot be decoded reduced";
    return false;
  }
  if (info.MultiScan)
    s.err.maxScans =
        static_cast<int>(std::clamp<int64_t>(kMaxReducedScanBlocks / std::max<int64_t>(info.Blocks, 1), 1, kMaxScans));
  const int components = info.ColorSpace == TJPEGColorSpace::Grayscale ? 1 : 3;
  std::vector<uint8_t> pixels;
  return DecodePixels(s, reduction.Step, components, reduction.Width, reduction.Height, kMaxPicturePixels, pixels,
                      error) &&
         EncodePixels(reduction.Width, reduction.Height, pixels.data(), components, kReducedJpegQuality, out, error);
}

namespace {

// Decodes the opened data at 1/denominator of its size (1, 2, 4 or 8).
bool DecodeOpened(Session& s, int denominator, TBitmap& out, std::string& error, TJPEGInfo* info,
                  int64_t maxPixels) {
  TJPEGInfo meta = InfoOf(s);
  // libjpeg's reduced sizes, rounded up.
  const auto width = static_cast<int32_t>((int64_t{meta.Width} + denominator - 1) / denominator);
  const auto height = static_cast<int32_t>((int64_t{meta.Height} + denominator - 1) / denominator);
  std::vector<uint8_t> rgb;
  if (!DecodePixels(s, denominator, 3, width, height, maxPixels, rgb, error)) return false;
  meta.Warnings = s.err.warnings;
  out.Adopt(width, height, std::move(rgb), TPixelFormat::pf24bit);
  if (info) *info = meta;
  return true;
}

}  // namespace

bool CheckJpeg(std::string_view data, std::string& error, TJPEGInfo* info) {
  Session s;
  if (!OpenJpeg(s, data, error)) return false;
  TJPEGInfo meta = InfoOf(s);
  if (JpegFrameTooLarge(meta)) {
    error = "JPEG frame " + std::to_string(meta.Width) + " x " + std::to_string(meta.Height) + " is too large to check";
    return false;
  }
  if (JpegTooShortForFrame(meta, data.size())) {
    error = "JPEG data is too short for its frame";
    return false;
  }
  if (!ReadEveryBlock(s)) {
    error = s.err.message;
    return false;
  }
  meta.Warnings = s.err.warnings;
  if (info) *info = meta;
  return true;
}

bool DecodeJpeg(std::string_view data, TBitmap& out, std::string& error, TJPEGInfo* info, int64_t maxPixels) {
  Session s;
  if (!OpenJpeg(s, data, error)) return false;
  return DecodeOpened(s, 1, out, error, info, maxPixels);
}

int JpegScaleStep(int64_t width, int64_t height, int32_t minWidth, int32_t minHeight) {
  int step = 1;
  while (step < 8 && (width + 2 * step - 1) / (2 * step) >= std::max(1, minWidth) &&
         (height + 2 * step - 1) / (2 * step) >= std::max(1, minHeight))
    step *= 2;
  return step;
}

bool DecodeJpegScaled(std::string_view data, int step, TBitmap& out, std::string& error) {
  if (step != 1 && step != 2 && step != 4 && step != 8) {
    error = "JPEG data decodes at 1/1, 1/2, 1/4 or 1/8 only";
    return false;
  }
  Session s;
  if (!OpenJpeg(s, data, error)) return false;
  if (JpegFrameTooLarge(InfoOf(s))) {
    error = "JPEG frame " + std::to_string(s.cinfo.image_width) + " x " + std::to_string(s.cinfo.image_height) +
            " is too large to decode";
    return false;
  }
  return DecodeOpened(s, step, out, error, nullptr, kMaxPicturePixels);
}

void TJPEGImage::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadRest()); }

void TJPEGImage::LoadFromBytes(std::string data) {
  LoadFromShared(std::make_shared<const std::string>(std::move(data)), false);
}

void TJPEGImage::LoadFromShared(std::shared_ptr<const std::string> data, bool keepUndecoded) {
  if (!data) data = std::make_shared<const std::string>();
  std::string error;
  TJPEGInfo info;
  const bool read = ReadJpegInfo(*data, info, error);
  if (read && JpegTooShortForFrame(info, data->size())) Refuse("JPEG data is too short for its frame");
  // The pixel limit guards the memory of a decoded bitmap and every reader of a PDF alike: a frame
  // past it is kept as the JPEG data of its reduced copy, which whoever needs pixels decodes.
  if (read && JpegFrameTooLarge(info)) {
    std::string reduced;
    TJPEGInfo reducedInfo;
    if (!ReduceJpeg(*data, reduced, error) || !ReadJpegInfo(reduced, reducedInfo, error)) Refuse(error);
    bitmap_.Clear();
    Take(std::make_shared<const std::string>(std::move(reduced)), reducedInfo, info.Width, info.Height,
         JpegReduction(info).Step);
    return;
  }
  if (read && keepUndecoded && JpegPassesThrough(info)) {
    if (!CheckJpeg(*data, error, &info)) Refuse(error);
    bitmap_.Clear();
  } else if (!DecodeJpeg(*data, bitmap_, error, &info)) {
    Refuse(error);
  }
  Take(std::move(data), info, info.Width, info.Height, 1);
}

void TJPEGImage::Take(std::shared_ptr<const std::string> data, const TJPEGInfo& info, int32_t width, int32_t height,
                      int reducedBy) {
  data_ = std::move(data);
  info_ = info;
  width_ = width;
  height_ = height;
  reducedBy_ = reducedBy;
  Changed();
}

void TJPEGImage::Refuse(const std::string& error) {
  const bool wasEmpty = Empty();
  data_.reset();
  bitmap_.Clear();
  info_ = {};
  width_ = height_ = 0;
  reducedBy_ = 1;
  if (!wasEmpty) Changed();
  throw EInvalidGraphic("JPEG error: " + error);
}

const std::string& TJPEGImage::Data() const {
  static const std::string none;
  return data_ ? *data_ : none;
}

void TJPEGImage::SaveToStream(TStream& stream) const { stream.WriteString(Data()); }

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->data_ = data_;
  copy->bitmap_.Assign(bitmap_);
  copy->info_ = info_;
  copy->width_ = width_;
  copy->height_ = height_;
  copy->reducedBy_ = reducedBy_;
  return copy;
}

}  // namespace kelvra
