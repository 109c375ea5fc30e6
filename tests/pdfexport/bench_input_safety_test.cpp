// What a document may make the harness do, and what it must not lose: links reach only
// pictures and cost a bounded amount, a write past the file size limit fails one file, and
// hostile values and wide encodings keep every word. Also the harness's own command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "large_pictures.h"
#include "pdf_reading.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/graphic.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Bench() { return "'" + BinPath("kelvra-bench") + "'"; }
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string PdfText(const std::string& pdf, const std::string& options = "") {
  std::string text;
  EXPECT_EQ(RunCommand("pdftotext " + options + " " + Quoted(pdf) + " -", text), 0) << text;
  return text;
}

// The words of the text, so that a line broken differently still holds them.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string words, word;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

// The number of pixels darker than white on page 1, rendered in grey at 36 pixels per inch.
long InkOnFirstPage(const std::string& pdf, const TempDir& dir) {
  const std::string pgm = dir.file("page.pgm");
  std::string output;
  EXPECT_EQ(RunCommand("mutool draw -q -r 36 -c gray -o " + Quoted(pgm) + " " + Quoted(pdf) + " 1", output), 0)
      << output;
  const std::string image = ReadFile(pgm);
  // "P5\n<width> <height>\n255\n" then one byte a pixel.
  std::istringstream header(image);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (magic != "P5" || image.size() < pixels) return -1;
  long ink = 0;
  for (size_t i = image.size() - pixels; i < image.size(); ++i) ink += static_cast<unsigned char>(image[i]) < 250;
  return ink;
}

// A name holding a tab, a line break, a carriage return or a backslash prints escaped, so each
// result keeps one line of tab-separated fields; "--" ends the options, so a file may start with
// "--".
TEST(BenchInput, NamesAreEscapedAndDoubleDashEndsTheOptions) {
  TempDir dir, out;
  const std::string names[] = {"tab\there.txt", "line\nbreak.txt", "carriage\rreturn.txt", "back\\slash.txt",
                               "--dashes.txt"};
  const std::string printed[] = {"tab\\there.txt", "line\\nbreak.txt", "carriage\\rreturn.txt",
                                 "back\\\\slash.txt", "--dashes.txt"};
  std::string command = Bench() + " --out " + Quoted(out.path().string()) + " --";
  for (const std::string& name : names) {
    WriteFile(dir.file(name), "Some text.\r\n");
    command += " " + Quoted(dir.file(name));
  }
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), std::size(names) + 1) << output;
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string prefix = dir.file(printed[i]) + "\t";
    EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
    // Three fields after the name: time, pages, bytes.
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 3) << lines[i];
  }

  // Without "--" a name that starts with "--" is an unknown flag.
  EXPECT_EQ(RunCommand(Bench() + " --out " + Quoted(out.path().string()) + " --dashes.txt", output), 2) << output;
}

// An error message repeats the name: it is escaped as the name field is, so a name with a line
// break that fails to convert still gives one error line of three fields.
TEST(BenchInput, NameInsideAnErrorIsEscaped) {
  TempDir dir;
  const std::string missing = dir.file("no\nsuch\r\tfile.txt");
  std::string output;
  EXPECT_EQ(RunCommand(Bench() + " " + Quoted(missing), output), 1) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 2u) << output;
  const std::string printed = dir.file("no\\nsuch\\r\\tfile.txt");
  EXPECT_EQ(lines[0].rfind(printed + "\terror\t", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\"" + printed + "\""), std::string::npos) << lines[0];
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), 2) << lines[0];
  EXPECT_EQ(lines[0].find('\r'), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("peak_rss_kb=", 0), 0u) << lines[1];
}

// A password without encryption would give an open PDF: the harness refuses the command line.
TEST(BenchInput, PasswordWithoutEncryptionIsRefused) {
  TempDir dir;
  WriteFile(dir.file("a.txt"), "Some text.\r\n");
  for (const char* option : {"--user pw", "--owner pw"}) {
    std::string output;
    EXPECT_EQ(RunCommand(Bench() + " " + option + " " + Quoted(dir.file("a.txt")), output), 2) << output;
    EXPECT_NE(output.find("--user and --owner need --encrypt"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.PDF"))) << option;
  }
}

// A write past the file size limit fails that file with its reason through the error line; the
// process is not ended by the signal (the shell here leaves it at its default), the next file
// converts, and no temporary file stays behind.
TEST(BenchInput, FileSizeLimitFailsOneFileAndTheRunGoesOn) {
  TempDir dir, out;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "A line of text that fills the pages of the document.\r\n";
  WriteFile(dir.file("long.txt"), text);
  WriteFile(dir.file("short.txt"), "Short.\r\n");
  std::string output;
  EXPECT_EQ(RunCommand("ulimit -f 16; " + Bench() + " --out " + Quoted(out.path().string()) + " " +
                           Quoted(dir.file("long.txt")) + " " + Quoted(dir.file("short.txt")),
                       output),
            1)
      << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 3u) << output;
  EXPECT_EQ(lines[0].rfind(dir.file("long.txt") + "\terror\t", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(out.file("long.PDF") + ": File too large")) << lines[0];
  EXPECT_EQ(lines[1].rfind(dir.file("short.txt") + "\t", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].find("error"), std::string::npos) << lines[1];
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"short.PDF"});
}

// A document's link to a text file draws nothing of it: the page has the ink of a link to a
// file that does not exist, and none of the file's words.
TEST(BenchInput, LinkedTextFileIsNotDrawn) {
  TempDir dir, out, scratch;
  WriteFile(dir.file("secret.txt"), "SECRETWORD one\r\nSECRETWORD two\r\n");
  const std::string html = "<p>Before</p><p><img src=\"%s\" width=\"300\" height=\"200\"></p><p>After</p>";
  auto page = [&](const std::string& link) {
    std::string text = html;
    text.replace(text.find("%s"), 2, link);
    return text;
  };
  WriteFile(dir.file("linked.html"), page("secret.txt"));
  WriteFile(dir.file("missing.html"), page("nowhere.txt"));
  WriteFile(dir.file("field.rtf"),
            "{\\rtf1\\ansi Before\\par {\\field{\\*\\fldinst INCLUDEPICTURE \"secret.txt\" \\\\d}{\\fldrslt }}\\par "
            "{\\pict\\picfile secret.txt\\picwgoal3000\\pichgoal2000}\\par After\\par}");
  std::string output;
  ASSERT_EQ(RunCommand(Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(dir.file("linked.html")) +
                           " " + Quoted(dir.file("missing.html")) + " " + Quoted(dir.file("field.rtf")),
                       output),
            0)
      << output;
  for (const char* pdf : {"linked.PDF", "field.PDF"}) {
    const std::string text = PdfText(out.file(pdf));
    EXPECT_EQ(text.find("SECRETWORD"), std::string::npos) << pdf << ": " << text;
    EXPECT_NE(text.find("After"), std::string::npos) << pdf << ": " << text;
  }
  EXPECT_EQ(InkOnFirstPage(out.file("linked.PDF"), scratch), InkOnFirstPage(out.file("missing.PDF"), scratch));
}

// An RTF document of the JPEGs, each shown at 100 x 100 pt between ALPHA and BRAVO.
std::string EmbeddedJpegs(const std::vector<std::string>& jpegs) {
  static const char* hex = "0123456789abcdef";
  std::string rtf = "{\\rtf1\\ansi ALPHA\\par\n";
  for (const std::string& jpeg : jpegs) {
    rtf += "{\\pict\\jpegblip\\picwgoal2000\\pichgoal2000\n";
    for (const char ch : jpeg) rtf += {hex[static_cast<uint8_t>(ch) >> 4], hex[static_cast<uint8_t>(ch) & 15]};
    rtf += "}\n";
  }
  return rtf + "\\par BRAVO\\par}\n";
}

// An RTF document of n different JPEGs of a few hundred bytes whose frames say side x side pixels
// (by default 56000 x 56000, past the decoding limit), far more than their bytes can hold: they
// are left out.
std::string HugeJpegFrames(int n, uint16_t side = 56000) {
  const std::string small = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  std::vector<std::string> jpegs;
  for (int i = 0; i < n; ++i) jpegs.push_back(WithFrameSize(small, side, side, "picture " + std::to_string(i)));
  return EmbeddedJpegs(jpegs);
}

// A grey baseline JPEG of side x side pixels with a fine random texture: every 8 x 8 block holds
// 62 coefficients, so decoding it costs what decoding a photo of that size does (the blocks of a
// flat picture end at once and cost next to nothing).
std::string TexturedGreyJpeg(uint16_t side) {
  auto segment = [](uint8_t marker, const std::string& body) {
    const size_t size = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(size >> 8),
                       static_cast<char>(size & 0xFF)} +
           body;
  };
  auto bytes = [](std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  const std::string quantization = segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  const std::string frame = segment(0xC0, bytes({8, side >> 8, side & 0xFF, side >> 8, side & 0xFF, 1, 1, 0x11, 0}));
  // The usual luminance tables: a DC difference of category 0 is "00", an AC coefficient of size 1
  // after no zeros is "00", the end of a block "1010".
  const std::string tables = segment(
      0xC4, bytes({0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                   0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}) +
                bytes({0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
                       0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
                       0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
                       0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
                       0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
                       0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
                       0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
                       0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
                       0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
                       0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
                       0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}));
  const std::string scan = segment(0xDA, bytes({1, 1, 0x00, 0, 63, 0}));
  // 64 kinds of block, each "00", then 62 times "00" and a sign, then "1010": 192 bits, 24 bytes.
  std::mt19937 random(7);
  std::vector<std::string> kinds;
  for (int k = 0; k < 64; ++k) {
    std::string bits = "00";
    for (int i = 0; i < 62; ++i) bits += random() & 1 ? "001" : "000";
    bits += "1010";
    std::string block;
    for (size_t i = 0; i < bits.size(); i += 8)
      block.push_back(static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    kinds.push_back(block);
  }
  const size_t blocks = static_cast<size_t>((side + 7) / 8) * static_cast<size_t>((side + 7) / 8);
  std::string jpeg = "\xFF\xD8" + quantization + frame + tables + scan;
  jpeg.reserve(jpeg.size() + blocks * 25);
  for (size_t b = 0; b < blocks; ++b)
    for (const char ch : kinds[random() % kinds.size()]) {
      jpeg.push_back(ch);
      if (ch == '\xFF') jpeg.push_back('\0');  // a 0xFF in the scan is followed by a zero byte
    }
  return jpeg + "\xFF\xD9";
}

// The object numbers of the images a PDF draws, one for each drawing (`pdfimages -list`).
std::vector<std::string> DrawnImageObjects(const std::string& pdf) {
  std::string list;
  EXPECT_EQ(RunCommand("pdfimages -list " + Quoted(pdf), list), 0) << list;
  std::vector<std::string> objects;
  for (const std::string& line : Lines(list)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    if (row.size() > 10 && row[2] == "image") objects.push_back(row[10]);
  }
  return objects;
}

// A picture drawn many times costs about what one drawing of it does, within a bounded memory:
// it is read, decoded, checked and written once, and what links decode counts against the
// linked-file budget. Three forms: a hundred links to one 26 MB BMP, a hundred links to one 4000 x
// 4000 JPEG (a photo's texture; its bytes go into the PDF as they are) and twenty embedded copies
// of one bitmap that decodes to 4000 x 4000 pixels. Taking the digest of every drawing's bytes
// again cost up to 55 times one drawing on a processor without instructions for it. The cost is
// processor time, the least of runs of the two documents taken in turn, so that load does not
// decide it.
// The PDF draws the one image as often as the document shows it, and is about one drawing's size.
TEST(BenchInput, ManyLinksToOneLargePictureStayBounded) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer's shadow memory does not fit under an address-space limit
#else
  const std::string limit = "ulimit -v 300000; ";
#endif
  TempDir dir;
  // A 24-bit BMP of 3000 x 2900 pixels: 26 MB.
  const uint32_t width = 3000, height = 2900, stride = width * 3;
  std::string bmp = "BM";
  auto le32 = [&bmp](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto le16 = [&bmp](uint16_t v) {
    bmp.push_back(static_cast<char>(v & 0xFF));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  le32(54 + stride * height);
  le32(0);
  le32(54);
  le32(40);
  le32(width);
  le32(height);
  le16(1);
  le16(24);
  for (uint32_t v : {0u, stride * height, 2835u, 2835u, 0u, 0u}) le32(v);
  bmp.append(static_cast<size_t>(stride) * height, '\x80');
  WriteFile(dir.file("big.bmp"), bmp);
  bmp.clear();
  WriteFile(dir.file("photo.jpg"), TexturedGreyJpeg(4000));
  const auto links = [](const std::string& link, int n) {
    std::string html = "<p>Start</p>";
    for (int i = 0; i < n; ++i) html += link;
    return html + "<p>End</p>";
  };
  const std::string toBmp = "<img src=\"big.bmp\" width=\"20\" height=\"20\">";
  const std::string toJpeg = "<img src=\"photo.jpg\" width=\"40\" height=\"40\"> ";
  WriteFile(dir.file("one.html"), links(toBmp, 1));
  WriteFile(dir.file("many.html"), links(toBmp, 100));
  WriteFile(dir.file("one-photo.html"), links(toJpeg, 1));
  WriteFile(dir.file("many-photos.html"), links(toJpeg, 100));
  WriteFile(dir.file("one-copy.rtf"), ManyLargePictures(1, false));
  WriteFile(dir.file("many-copies.rtf"), ManyLargePictures(20, false));
  const struct {
    std::string one, many;
    size_t drawings;
    std::vector<std::string> words;
  } rows[] = {
      {"one.html", "many.html", 100, {"Start", "End"}},
      {"one-photo.html", "many-photos.html", 100, {"Start", "End"}},
      {"one-copy.rtf", "many-copies.rtf", 20, {"ALPHA", "OMEGA"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.many);
    TempDir out;
    const auto command = [&](const std::string& file) {
      return limit + Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(dir.file(file));
    };
    const std::vector<double> seconds = LeastProcessorTimes({command(row.one), command(row.many)}, 3);
    EXPECT_LT(seconds[1], 3 * seconds[0]) << seconds[0] << " s for one drawing, " << seconds[1] << " s for "
                                          << row.drawings;
    const auto pdf = [&](const std::string& file) {
      return out.file(std::filesystem::path(file).stem().string() + ".PDF");
    };
    const std::vector<std::string> drawn = DrawnImageObjects(pdf(row.many));
    ASSERT_EQ(drawn.size(), row.drawings);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), drawn.front()), static_cast<std::ptrdiff_t>(row.drawings));
    EXPECT_LT(std::filesystem::file_size(pdf(row.many)), std::filesystem::file_size(pdf(row.one)) * 3 / 2);
    const std::string text = PdfText(pdf(row.many));
    for (const std::string& word : row.words) EXPECT_NE(text.find(word), std::string::npos) << text;
  }
}

// The pixels of page 1's thumbnail that are not white, -1 without one.
long ThumbnailInk(const std::string& pdf) {
  std::string json;
  EXPECT_EQ(RunCommand("qpdf --json " + Quoted(pdf), json), 0);
  std::smatch thumb;
  if (!std::regex_search(json, thumb, std::regex("\"/Thumb\": \"(\\d+) 0 R\""))) return -1;
  std::string rgb;
  EXPECT_EQ(RunCommand("qpdf --show-object=" + thumb[1].str() + " --filtered-stream-data " + Quoted(pdf), rgb), 0);
  long ink = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    ink += static_cast<uint8_t>(rgb[i]) < 250 || static_cast<uint8_t>(rgb[i + 1]) < 250 ||
           static_cast<uint8_t>(rgb[i + 2]) < 250;
  return ink;
}

// Page thumbnails draw each picture at their own small size, and decode it once however often the
// page draws it. Whole JPEGs of 7000 x 7000 pixels are decoded for the thumbnail only at a reduced
// size: the page's check reads every block as that decode does, so the run with thumbnails costs
// about twice the run without (decoding them in full for the thumbnail cost several times more);
// JPEGs whose data is too short for such frames, and those whose frames are past the decoding
// limit, are left out and not decoded for the thumbnail at all (even at 1/8 a 56000 x 56000 frame
// is 150 MB and seconds of work); a 6000 x 6000 photo drawn 50 times at 40 x 40 px is decoded at
// 1/8 once, where decoding it for every use cost four times the run without thumbnails. Otherwise
// the run with thumbnails costs about what the run without does, in processor time (the least of
// runs of the two taken in turn, so that a busy machine slows both alike), and its thumbnail still
// shows what the page draws.
TEST(BenchInput, ThumbnailsDecodeNoPictureAgainAtFullSize) {
  TempDir dir;
  WriteFile(dir.file("huge-jpeg-frames.rtf"), HugeJpegFrames(20));
  std::vector<std::string> whole;
  for (int i = 0; i < 3; ++i) whole.push_back(FlatJpeg(7000, 7000, 3, false, "picture " + std::to_string(i)));
  WriteFile(dir.file("whole-large-frame-jpegs.rtf"), EmbeddedJpegs(whole));
  WriteFile(dir.file("photo.jpg"), TexturedGreyJpeg(6000));
  std::string uses;
  for (int i = 0; i < 50; ++i) uses += "<img src=\"photo.jpg\" width=\"40\" height=\"40\"> ";
  WriteFile(dir.file("one-photo-many-uses.html"), "<p>ALPHA</p><p>" + uses + "</p><p>BRAVO</p>");
  const struct {
    std::string file;
    double most;    // the run with thumbnails at most this many times the run without
    long leastInk;  // the least thumbnail pixels the page's pictures and words cover
  } rows[] = {
      {FixturePath("rtf-large-frame-jpegs.rtf"), 2, 0},
      {dir.file("whole-large-frame-jpegs.rtf"), 3, 3 * 150},
      {dir.file("huge-jpeg-frames.rtf"), 2, 0},
      // 50 pictures of about 4 x 4 thumbnail pixels each.
      {dir.file("one-photo-many-uses.html"), 1.5, 50 * 8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string pdf = std::filesystem::path(row.file).stem().string() + ".PDF";
    TempDir plain, thumbnails;
    const auto command = [&](const TempDir& out, const std::string& option) {
      return Bench() + option + " --out " + Quoted(out.path().string()) + " " + Quoted(row.file);
    };
    const std::vector<double> seconds =
        LeastProcessorTimes({command(plain, ""), command(thumbnails, " --thumbnails")}, 3);
    for (const TempDir* out : {&plain, &thumbnails})
      EXPECT_NE(PdfText(out->file(pdf)).find("BRAVO"), std::string::npos);
    ASSERT_GT(seconds[0], 0);
    EXPECT_LT(seconds[1], row.most * seconds[0]) << seconds[0] << " s without thumbnails, " << seconds[1] << " s with";
    const long ink = ThumbnailInk(thumbnails.file(pdf));
    EXPECT_GE(ink, row.leastInk);
    EXPECT_GE(ink, 1) << "a page without its thumbnail";
  }
}

// An RTF document whose header has lines one-word lines and whose body is pages one-word
// paragraphs, each ending with a page break: about 24 of the header's lines fit the room a header
// may take, the rest are cut on every page.
std::string HeaderLinesOverPages(int lines, int pages) {
  std::string rtf = "{\\rtf1\\ansi{\\header ";
  for (int i = 0; i < lines; ++i) rtf += "\\pard H" + std::to_string(i) + "\\par ";
  rtf += "}";
  for (int i = 0; i < pages; ++i) rtf += "\\pard body" + std::to_string(i) + "\\page ";
  return rtf + "}";
}

// The header's lines past its room cost their load and a layout, not a layout on every page: a
// header of 4000 lines over 200 pages costs about what one of 100 lines does, in processor time;
// each page prints the lines that fit, and the warning counts every cut line once.
TEST(BenchInput, HeaderLinesPastTheRoomCostNothingPerPage) {
  TempDir dir;
  const struct {
    int lines;
    const char* warning;
  } rows[] = {
      {100, "76 header or footer lines were cut: they pass the room the item may take"},
      {4000, "3976 header or footer lines were cut: they pass the room the item may take"},
  };
  double seconds[2] = {};
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lines);
    const std::string file = dir.file("lines" + std::to_string(row.lines) + ".rtf");
    WriteFile(file, HeaderLinesOverPages(row.lines, 200));
    TempDir out;
    std::string output;
    const double before = ChildCpuSeconds();
    ASSERT_EQ(RunCommand(Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(file), output), 0) << output;
    seconds[index++] = ChildCpuSeconds() - before;
    EXPECT_NE(output.find(std::string("\twarning\t") + row.warning), std::string::npos) << output;
    const std::string pdf = out.file("lines" + std::to_string(row.lines) + ".PDF");
    // Every page (the 200 breaks make 201) prints H0 to H23 and its own body word, nothing more.
    std::string header;
    for (int i = 0; i < 24; ++i) header += " H" + std::to_string(i);
    std::istringstream text(PdfText(pdf));
    int page = 0;
    for (std::string words; std::getline(text, words, '\f') && page <= 200; ++page) {
      EXPECT_EQ(Words(words), header.substr(1) + (page < 200 ? " body" + std::to_string(page) : "")) << page;
    }
    EXPECT_EQ(page, 201);
  }
  ASSERT_GT(seconds[0], 0);
  EXPECT_LT(seconds[1], 3 * seconds[0]) << seconds[0] << " s for 100 lines, " << seconds[1] << " s for 4000";
}

// JPEGs of a few hundred bytes whose frames say 56000 x 56000 or 7000 x 7000 pixels, embedded or
// linked, are left out at their places and counted in the warning line: no reader of the PDF is
// handed a frame that its bytes cannot fill (qpdf --check, and every renderer, once spent minutes
// on such frames). What the readers then read is bounded by the PDF: no image in it is past the
// limit, and it is a few kilobytes beside the bytes of the pictures it holds. A whole photo past
// the limit (8000 x 7000 in two bits a block, the fewest a whole file takes) is drawn decoded at
// half its sides, since no image past the limit reaches the PDF; whole JPEGs of large frames
// within it keep their bytes.
TEST(BenchInput, JpegDataTooShortForItsFrameIsLeftOut) {
  TempDir dir, out;
  WriteFile(dir.file("huge-jpeg-frame.rtf"), HugeJpegFrames(1));
  WriteFile(dir.file("huge-jpeg-frames.rtf"), HugeJpegFrames(20));
  WriteFile(dir.file("short-jpeg-frames-7000.rtf"), HugeJpegFrames(20, 7000));
  std::vector<std::string> whole;
  for (int i = 0; i < 3; ++i) whole.push_back(FlatJpeg(7000, 7000, 3, false, "picture " + std::to_string(i)));
  WriteFile(dir.file("whole-large-frame-jpegs.rtf"), EmbeddedJpegs(whole));
  const std::string small = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, std::string(16 * 16 * 3, '\x80'));
  WriteFile(dir.file("jpeg-frame-claims-56000.jpg"), WithFrameSize(small, 56000, 56000));
  const std::string photo = EncodeFlatGrayJpegTwoBitsABlock(8000, 7000);
  WriteFile(dir.file("photo-grey-8000x7000.jpg"), photo);
  WriteFile(dir.file("huge-jpeg-frame-and-big-photo.html"),
            "<html><body><p>ALPHA</p><p><img src=\"jpeg-frame-claims-56000.jpg\" width=\"100\" height=\"100\"></p>"
            "<p>BRAVO</p><p><img src=\"photo-grey-8000x7000.jpg\" width=\"400\" height=\"350\"></p><p>CHARLIE</p>"
            "</body></html>");
  const std::string largeFrames = FixturePath("rtf-large-frame-jpegs.rtf");  // 7000 x 7000 frames, 1.2 KB
  const struct {
    std::string file;
    int leftOut;
    std::vector<std::string> kept;  // the JPEGs the PDF holds as they are, in their order
    std::vector<std::pair<int64_t, int64_t>> reduced;  // the sizes of the images drawn reduced
    double place;  // the height in points the first picture keeps below ALPHA
    const char* words;
  } cases[] = {
      {dir.file("huge-jpeg-frame.rtf"), 1, {}, {}, 100, "ALPHA BRAVO"},
      {dir.file("huge-jpeg-frames.rtf"), 20, {}, {}, 100, "ALPHA BRAVO"},
      {dir.file("huge-jpeg-frame-and-big-photo.html"), 1, {}, {{4000, 3500}}, 75, "ALPHA BRAVO CHARLIE"},
      {dir.file("short-jpeg-frames-7000.rtf"), 20, {}, {}, 100, "ALPHA BRAVO"},
      {largeFrames, 3, {}, {}, 100, "ALPHA BRAVO"},
      {dir.file("whole-large-frame-jpegs.rtf"), 0, whole, {}, 100, "ALPHA BRAVO"},
  };
  std::string command = Bench() + " --out " + Quoted(out.path().string());
  for (const auto& c : cases) command += " " + Quoted(c.file);
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string warning;
    for (const std::string& line : Lines(output))
      if (line.starts_with(c.file + "\twarning\t")) warning = line.substr(c.file.size() + 9);
    if (c.leftOut == 0) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_EQ(warning.rfind(std::to_string(c.leftOut) +
                                  (c.leftOut == 1 ? " picture was left out: its" : " pictures were left out: their") +
                                  " JPEG data is too short",
                              0),
                0u)
          << warning;
    }
    const std::string pdf = out.file(std::filesystem::path(c.file).stem().string() + ".PDF");
    std::string check;
    EXPECT_EQ(RunCommand("qpdf --check " + Quoted(pdf), check), 0) << check;
    EXPECT_EQ(Words(PdfText(pdf)), c.words);

    // No image is past the pixel limit.
    const std::vector<std::pair<int64_t, int64_t>> sizes = ListedImageSizes(pdf);
    EXPECT_EQ(sizes.size(), c.kept.size() + c.reduced.size());
    for (const auto& [width, height] : sizes) EXPECT_LE(width * height, kMaxPicturePixels) << width << " x " << height;
    for (const auto& size : c.reduced)
      EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size.first << " x " << size.second;
    std::string list;
    TempDir extracted;
    ASSERT_EQ(RunCommand("pdfimages -j " + Quoted(pdf) + " " + Quoted(extracted.file("image")), list), 0) << list;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(extracted.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), c.kept.size() + c.reduced.size());
    std::uintmax_t imageBytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      if (i < c.kept.size()) {
        EXPECT_TRUE(ReadFile(files[i]) == c.kept[i]) << files[i];
      }
      imageBytes += std::filesystem::file_size(files[i]);
    }
    EXPECT_LT(std::filesystem::file_size(pdf), imageBytes + 16 * 1024);

    // A picture left out keeps its place: BRAVO stands below it.
    const std::vector<TWordBox> words = WordBoxes(pdf);
    const auto word = [&words](const std::string& text) {
      const auto it = std::find_if(words.begin(), words.end(), [&](const TWordBox& w) { return w.Text == text; });
      return it == words.end() ? TWordBox{} : *it;
    };
    EXPECT_GE(word("BRAVO").YMin - word("ALPHA").YMax, c.place);
  }
}

// JPEGs whose data is too short for their frames cost no decoding, whatever their frames' size:
// twenty of them, claiming 7000 x 7000 or 56000 x 56000 pixels, cost at most about twice what the
// document costs without them, in processor time (a tenth of a second as the least figure).
TEST(BenchInput, JpegDataTooShortForItsFrameCostsNoDecoding) {
  TempDir dir, out;
  const std::string files[] = {dir.file("none.rtf"), dir.file("short-7000.rtf"), dir.file("short-56000.rtf")};
  WriteFile(files[0], EmbeddedJpegs({}));
  WriteFile(files[1], HugeJpegFrames(20, 7000));
  WriteFile(files[2], HugeJpegFrames(20, 56000));
  std::vector<std::string> commands;
  for (const std::string& file : files)
    commands.push_back(Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(file));
  const std::vector<double> seconds = LeastProcessorTimes(commands, 3);
  for (size_t i = 1; i < std::size(files); ++i)
    EXPECT_LE(seconds[i], 2 * std::max(seconds[0], 0.1)) << files[i] << ": " << seconds[i] << " s, " << seconds[0]
                                                           << " s without its pictures";
  for (const char* name : {"short-7000", "short-56000"}) {
    const std::string pdf = out.file(std::string(name) + ".PDF");
    EXPECT_EQ(Words(PdfText(pdf)), "ALPHA BRAVO");
    EXPECT_TRUE(ListedImageSizes(pdf).empty()) << name;
  }
}

// Pages and files whose values or encoding lost text keep every word.
TEST(BenchInput, HostileValuesAndWideEncodingsKeepEveryWord) {
  const struct {
    const char* fixture;
    const char* words;
  } cases[] = {
      {"rel-html-utf16le-bom-empty.html", "Hello UTF sixteen café"},
      {"rel-html-utf16be-bom-empty.html", "Hello UTF sixteen café"},
      {"rel-rtf-cell-space-before-20000.rtf", "ALPHA CHARLIE DELTA"},
      {"rel-html-table-margin-top-1000pt.html", "ALPHA CHARLIE DELTA"},
      {"rel-rtf-brsp-negative-all-text-lost.rtf", "ALPHA BRAVO CHARLIE"},
      {"rel-rtf-pnindent-first-letter-lost.rtf", "ALPHA BRAVO CHARLIE"},
      {"rel-rtf-trleft-huge-first-cell-lost.rtf", "ALPHA BRAVO CHARLIE"},
      {"text-utf8.txt", "Café naïve €5 “quoted” Привет line two no code page: ??"},
      {"text-utf8-bom.txt", "BOM line"},
  };
  TempDir out;
  std::string command = Bench() + " --out " + Quoted(out.path().string());
  for (const auto& c : cases) command += " " + Quoted(FixturePath(c.fixture));
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  EXPECT_EQ(output.find("warning"), std::string::npos) << output;
  for (const auto& c : cases) {
    const std::string pdf = out.file(std::filesystem::path(c.fixture).stem().string() + ".PDF");
    // In the order of the lines (a numbered paragraph's label first).
    const std::string words = Words(PdfText(pdf, "-layout"));
    EXPECT_NE(words.find(c.words), std::string::npos) << c.fixture << ": " << words;
  }
}

}  // namespace
}  // namespace kelvra::test
