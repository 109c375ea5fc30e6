// kelvra-bench: converts the files it is given the way the converter does (the document host,
// the document export and the PDF engine library, with the converter's default options unless a
// flag sets one) and reports, per file, the wall time, the pages and the size of the PDF, then
// the process's peak memory. It is how the project measures its speed and memory.
//
//   kelvra-bench [--out DIR] [--compress none|runlength|deflate|fastdeflate]
//                [--encode none|ascii85|hex]
//                [--fonts truetype|embed|symbols|base14|subset-charsets|subset-used]
//                [--encrypt] [--user PW] [--owner PW] [--allow print,copy,edit,forms]
//                [--outlines] [--thumbnails] [--engine LIBRARY] [--report-startups] [--] FILE...
//   kelvra-bench --growth [--shape NAME|all] [--size N] [--repeat N] [--out DIR] [other flags]
//
// Output: FILE<TAB>milliseconds<TAB>pages<TAB>bytes (or FILE<TAB>error<TAB>message) per file,
// then peak_rss_kb=N; a tab, line break, carriage return or backslash of FILE, and of the text of
// an error or warning (which may repeat the name), prints as \t, \n, \r or \\. "--" ends the
// options; --user and --owner need --encrypt. A file whose reader stopped early on malformed
// input (its PDF holds the part before that point) gets FILE<TAB>warning<TAB>reason before its
// result line. Exit status 1 when any file failed, 2 for a bad command line; SIGTERM, SIGINT or
// SIGHUP removes the temporary file of the PDF in progress and ends the run by that signal, the
// PDFs finished before it kept. A file is converted only when its PDF names neither a file of
// the run nor a PDF written earlier in the run; a file counts as converted only when its PDF file
// was written. --engine loads another PDF engine library than the one beside the harness (a test
// double, say).
// --report-startups also prints unit_startups=N (how often the units' start-up ran) before it.
// --growth converts generated plain-text documents of 1, 10, 100 and 1000 pages instead and
// reports how time and memory grow with them. With --shape it converts generated documents of
// that shape (growth_shapes.h) at two sizes, the shape's own smaller size or --size N and ten
// times that, each --repeat times in alternation, and reports the best time of each size and
// their ratio.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/growth_shapes.h"
#include "layout/rich_text_host.h"
#include "layout/unit_startup.h"
#include "model/reference_printer.h"
#include "platform/file_size_limit.h"
#include "platform/interrupt_cleanup.h"
#include "platform/process_memory.h"
#include "pdfexport/engine_library.h"
#include "pdfexport/pdf_export.h"
#include "pdfexport/run_outputs.h"
#include "platform/file_names.h"
#include "readers/style_collection.h"

namespace kelvra::bench {
namespace {

struct TOptions {
  std::optional<std::string> OutDir;
  TWPCompressStreamMethod Compress = wpCompressNone;
  TWPEncodeStreamMethod Encode = wpEncodeNone;
  TWPPDFFontMode Fonts = wpUseTrueTypeFonts;
  TWPDFEncryption Encryption = 0;
  std::string UserPassword, OwnerPassword;
  bool Outlines = false;
  bool Thumbnails = false;
  bool Growth = false;
  std::string Engine;  // the PDF engine library; empty: the one beside the harness
  std::string Shape;  // empty: the plain-text growth series
  int Size = 0;       // 0: the shape's own smaller size
  int Repeat = 1;
  bool ReportStartups = false;
  std::vector<std::string> Files;
};

void Usage() {
  std::fputs(
      "usage: kelvra-bench [--out DIR] [--compress none|runlength|deflate|fastdeflate] "
      "[--encode none|ascii85|hex] [--fonts truetype|embed|symbols|base14|subset-charsets|subset-used] "
      "[--encrypt] [--user PW] [--owner PW] [--allow print,copy,edit,forms] [--outlines] [--thumbnails] "
      "[--engine LIBRARY] [--report-startups] [--] FILE...\n       kelvra-bench --growth [--shape NAME|all] [--size N] "
      "[--repeat N] [--out DIR] [flags]\n",
      stderr);
}

template <class T>
bool Choose(const std::map<std::string_view, T>& names, std::string_view value, T& target) {
  const auto it = names.find(value);
  if (it == names.end()) return false;
  target = it->second;
  return true;
}

// False (after saying why) for a command line the harness does not understand.
bool ParseArguments(int argc, char** argv, TOptions& o) {
  static const std::map<std::string_view, TWPCompressStreamMethod> kCompress{
      {"none", wpCompressNone}, {"runlength", wpCompressRunlength}, {"deflate", wpCompressFlate},
      {"fastdeflate", wpCompressFastFlate}};
  static const std::map<std::string_view, TWPEncodeStreamMethod> kEncode{
      {"none", wpEncodeNone}, {"ascii85", wpASCII85Encode}, {"hex", wpASCIIHexEncode}};
  static const std::map<std::string_view, TWPPDFFontMode> kFonts{
      {"truetype", wpUseTrueTypeFonts}, {"embed", wpEmbedTrueTypeFonts}, {"symbols", wpEmbedSymbolTrueTypeFonts},
      {"base14", wpUseBase14Type1Fonts}, {"subset-charsets", wpEmbedSubsetTrueType_Charsets},
      {"subset-used", wpEmbedSubsetTrueType_UsedChar}};
  static const std::map<std::string_view, int32_t> kAllow{
      {"print", wpEnablePrinting}, {"copy", wpEnableCopying}, {"edit", wpEnableChanging}, {"forms", wpEnableForms}};

  auto bad = [](std::string_view what) {
    std::fprintf(stderr, "kelvra-bench: %.*s\n", static_cast<int>(what.size()), what.data());
    Usage();
    return false;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded) {
      o.Files.emplace_back(arg);
      continue;
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--out") {
      const auto v = value();
      if (!v) return bad("--out needs a folder");
      o.OutDir = std::string(*v);
    } else if (arg == "--compress") {
      const auto v = value();
      if (!v || !Choose(kCompress, *v, o.Compress)) return bad("unknown --compress value");
    } else if (arg == "--encode") {
      const auto v = value();
      if (!v || !Choose(kEncode, *v, o.Encode)) return bad("unknown --encode value");
    } else if (arg == "--fonts") {
      const auto v = value();
      if (!v || !Choose(kFonts, *v, o.Fonts)) return bad("unknown --fonts value");
    } else if (arg == "--encrypt") {
      o.Encryption |= wpEncryptFile;
    } else if (arg == "--user") {
      const auto v = value();
      if (!v) return bad("--user needs a password");
      o.UserPassword = std::string(*v);
    } else if (arg == "--owner") {
      const auto v = value();
      if (!v) return bad("--owner needs a password");
      o.OwnerPassword = std::string(*v);
    } else if (arg == "--allow") {
      const auto v = value();
      if (!v) return bad("--allow needs a list");
      std::stringstream list{std::string(*v)};
      for (std::string item; std::getline(list, item, ',');) {
        int32_t bit = 0;
        if (!Choose(kAllow, item, bit)) return bad("unknown --allow member");
        o.Encryption = static_cast<TWPDFEncryption>(o.Encryption | bit);
      }
    } else if (arg == "--outlines") {
      o.Outlines = true;
    } else if (arg == "--thumbnails") {
      o.Thumbnails = true;
    } else if (arg == "--growth") {
      o.Growth = true;
    } else if (arg == "--engine") {
      const auto v = value();
      if (!v) return bad("--engine needs a library");
      o.Engine = std::string(*v);
    } else if (arg == "--shape") {
      const auto v = value();
      if (!v || (*v != "all" && !FindGrowthShape(*v))) return bad("unknown --shape value");
      o.Shape = std::string(*v);
    } else if (arg == "--size" || arg == "--repeat") {
      const auto v = value();
      const int n = v ? std::atoi(std::string(*v).c_str()) : 0;
      if (n <= 0 || n > 10000000) return bad(std::string(arg) + " needs a positive number");
      (arg == "--size" ? o.Size : o.Repeat) = n;
    } else if (arg == "--report-startups") {
      o.ReportStartups = true;
    } else if (arg == "--") {
      optionsEnded = true;  // every argument after it is a file, whatever it starts with
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      std::exit(0);
    } else if (arg.starts_with("--")) {
      return bad("unknown flag " + std::string(arg));
    } else {
      o.Files.emplace_back(arg);
    }
  }
  if (o.Files.empty() && !o.Growth) return bad("no input files");
  if (!o.Shape.empty() && !o.Growth) return bad("--shape goes with --growth");
  // A password without encryption would be dropped, and the PDF left open to anyone.
  if ((o.Encryption & wpEncryptFile) == 0 && (!o.UserPassword.empty() || !o.OwnerPassword.empty()))
    return bad("--user and --owner need --encrypt");
  if (o.OutDir && !std::filesystem::is_directory(*o.OutDir)) return bad("the output folder does not exist");
  return true;
}

long PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

// The PDF name the converter gives an input: beside it, or in the output folder, ".PDF".
std::string OutputName(const std::string& input, const std::optional<std::string>& outDir) {
  if (outDir) return IncludeTrailingPathDelimiter(*outDir) + ChangeFileExt(ExtractFileName(input), ".PDF");
  return ChangeFileExt(input, ".PDF");
}

struct TResult {
  bool Ok = false;
  std::string Message;
  std::string Warning;  // why the reader stopped before the end of the input
  std::string PictureWarning;  // pictures left out for the document's picture budget
  double Milliseconds = 0;
  // The processor time the conversion took (every thread of the process): unlike the time on the
  // clock it does not count the time other programs of a busy machine held the processors.
  double CpuMilliseconds = 0;
  int32_t Pages = 0;
  uintmax_t Bytes = 0;
};

double ProcessCpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

class TConverter {
 public:
  explicit TConverter(const TOptions& o) {
    ConfigureConverterHost(rich_, &styles_);
    // The converter's defaults where they differ from the component's own.
    export_.SetJPEGQuality(wpJPEG_75);
    export_.HeaderFooterColor = clBlack;
    export_.CompressStreamMethod = o.Compress;
    export_.EncodeStreamMethod = o.Encode;
    export_.FontMode = o.Fonts;
    export_.Encryption = o.Encryption;
    export_.UserPassword = o.UserPassword;
    export_.OwnerPassword = o.OwnerPassword;
    export_.CreateOutlines = o.Outlines;
    export_.CreateThumbnails = o.Thumbnails;
    export_.Source = &rich_;
  }

  // A file of the run: no other file's PDF may replace it.
  void Listed(const std::string& input) { outputs_.Listed(input); }

  TResult Convert(const std::string& input, const std::string& output) {
    TResult r;
    if (const std::string conflict = outputs_.Conflict(input, output); !conflict.empty()) {
      r.Message = "not converted: " + conflict;
      return r;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::optional<TFileStamp> before = Stamp(output);
    const double cpuStart = ProcessCpuMilliseconds();
    try {
      rich_.Clear();
      rich_.LoadFromFile(input);
      r.Warning = rich_.GetEngine()->LoadStopReason;
      export_.Filename = output;
      export_.Print();
      r.PictureWarning = rich_.GetEngine()->LinkedFiles.LeftOutWarning();
      r.Pages = std::max<int32_t>(1, rich_.GetEngine()->GetPageCount());
      r.Ok = true;
    } catch (const std::exception& e) {
      r.Message = e.what();
    }
    r.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.CpuMilliseconds = ProcessCpuMilliseconds() - cpuStart;
    rich_.Clear();
    if (!r.Ok) return r;
    // Success is a PDF file on disk, not an export that raised nothing: a library may write
    // nothing, and a file from before the run is not this conversion's output.
    const std::optional<TFileStamp> after = Stamp(output);
    if (!after || after == before) {
      r.Ok = false;
      r.Message = "no PDF file was written: " + output;
      return r;
    }
    r.Bytes = after->Size;
    outputs_.Written(input, output);
    return r;
  }

 private:
  // What tells one version of a regular file from another.
  struct TFileStamp {
    uint64_t Device, Inode;
    int64_t ModifiedNs;
    uintmax_t Size;
    bool operator==(const TFileStamp&) const = default;
  };
  static std::optional<TFileStamp> Stamp(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileStamp{st.st_dev, st.st_ino, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                      static_cast<uintmax_t>(st.st_size)};
  }

  TWPStyleCollection styles_;
  TWPRichText rich_;
  TWPPDFExport export_;
  TRunOutputs outputs_;
};

// A name, or a message that may hold one, as one field of a result line: a tab, line break or
// carriage return in it would split the line or its fields, so they print as \t, \n and \r,
// and a backslash as \\ so that the escapes read back unambiguously.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

void PrintResult(const std::string& input, const TResult& r) {
  const std::string file = Escaped(input);
  for (const std::string* warning : {&r.Warning, &r.PictureWarning})
    if (!warning->empty()) std::printf("%s\twarning\t%s\n", file.c_str(), Escaped(*warning).c_str());
  if (r.Ok)
    std::printf("%s\t%.0f\t%d\t%ju\n", file.c_str(), r.Milliseconds, r.Pages, r.Bytes);
  else
    std::printf("%s\terror\t%s\n", file.c_str(), Escaped(r.Message).c_str());
  std::fflush(stdout);
}

// Writes a generated document; false (after saying so) when it cannot.
bool WriteGenerated(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) return false;
  if (!ok) std::printf("%s\terror\tcannot write the generated document\n", Escaped(path).c_str());
  return ok;
}

// The plain-text series: 1, 10, 100 and 1000 pages.
bool RunTextSeries(TConverter& converter, const std::filesystem::path& folder) {
  bool failed = false;
  std::vector<std::pair<int, TResult>> results;
  for (int pages : {1, 10, 100, 1000}) {
    const std::string input = (folder / ("growth-" + std::to_string(pages) + ".txt")).string();
    if (!WriteGenerated(input, GeneratedText(pages))) return false;
    const TResult r = converter.Convert(input, OutputName(input, folder.string()));
    failed |= !r.Ok;
    PrintResult(input, r);
    std::printf("growth\tpages=%d\tms=%.0f\tpeak_rss_kb=%ld\n", r.Pages, r.Milliseconds, PeakRssKb());
    results.emplace_back(pages, r);
  }
  // Time per page should stay flat as documents grow.
  for (size_t i = 1; i < results.size(); ++i) {
    const TResult& a = results[i - 1].second;
    const TResult& b = results[i].second;
    if (a.Ok && b.Ok && a.Milliseconds > 0)
      std::printf("growth\t%d->%d pages\ttime x%.1f\n", results[i - 1].first, results[i].first,
                  b.Milliseconds / a.Milliseconds);
  }
  return !failed;
}

// One shape at its two sizes, converted in alternation so that a machine busy for a while slows
// both alike; the best time of each size counts.
bool RunShape(TConverter& converter, const std::filesystem::path& folder, const TGrowthShape& shape,
              const TOptions& o) {
  const int sizes[2] = {o.Size > 0 ? o.Size : shape.SmallSize, (o.Size > 0 ? o.Size : shape.SmallSize) * 10};
  std::string inputs[2];
  for (int i = 0; i < 2; ++i) {
    inputs[i] = (folder / ("growth-" + std::string(shape.Name) + "-" + std::to_string(sizes[i]) +
                           std::string(shape.Extension)))
                    .string();
    if (!WriteGenerated(inputs[i], shape.Make(sizes[i]))) return false;
  }
  // One conversion of each size first that counts for nothing: the process's start-up work
  // (fonts, units) must not make the smaller document look slow.
  for (const std::string& input : inputs)
    if (const TResult r = converter.Convert(input, OutputName(input, folder.string())); !r.Ok) {
      PrintResult(input, r);
      return false;
    }
  // A sample of the smaller size is ten conversions in a row, so that it spans about as long as
  // one of the larger: a machine whose load comes and goes then weighs on both alike, where a
  // short run would often fall into a quiet moment that a long one cannot.
  TResult best[2];
  double bestCpu[2] = {0, 0};
  for (int run = 0; run < o.Repeat; ++run)
    for (int i = 0; i < 2; ++i) {
      const int times = i == 0 ? 10 : 1;
      TResult sample;
      for (int k = 0; k < times; ++k) {
        const TResult r = converter.Convert(inputs[i], OutputName(inputs[i], folder.string()));
        if (!r.Ok) {
          PrintResult(inputs[i], r);
          return false;
        }
        sample.Pages = r.Pages;
        sample.Milliseconds += r.Milliseconds / times;
        sample.CpuMilliseconds += r.CpuMilliseconds / times;
      }
      if (run == 0 || sample.Milliseconds < best[i].Milliseconds) best[i] = sample;
      if (run == 0 || sample.CpuMilliseconds < bestCpu[i]) bestCpu[i] = sample.CpuMilliseconds;
    }
  const std::string name(shape.Name);
  for (int i = 0; i < 2; ++i)
    std::printf("growth\tshape=%s\t%s=%d\tms=%.0f\tcpu_ms=%.0f\tpages=%d\n", name.c_str(),
                std::string(shape.Unit).c_str(), sizes[i], best[i].Milliseconds, bestCpu[i], best[i].Pages);
  std::printf("growth\tshape=%s\ttime x%.1f\tcpu x%.1f\n", name.c_str(),
              best[1].Milliseconds / std::max(best[0].Milliseconds, 0.001), bestCpu[1] / std::max(bestCpu[0], 0.001));
  std::fflush(stdout);
  return true;
}

int RunGrowth(const TOptions& o) {
  const std::filesystem::path folder =
      o.OutDir ? std::filesystem::path(*o.OutDir)
               : std::filesystem::temp_directory_path() / ("kelvra-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  TConverter converter(o);
  bool ok = true;
  if (o.Shape.empty()) {
    ok = RunTextSeries(converter, folder);
  } else {
    for (const TGrowthShape& shape : GrowthShapes())
      if (o.Shape == "all" || o.Shape == shape.Name) ok &= RunShape(converter, folder, shape, o);
  }
  if (!o.OutDir) std::filesystem::remove_all(folder);
  std::printf("peak_rss_kb=%ld\n", PeakRssKb());
  return ok ? 0 : 1;
}

int Run(int argc, char** argv) {
  TOptions o;
  if (!ParseArguments(argc, argv, o)) return 2;
  // As in the converter: freed memory kept for the next document, and the units started once,
  // before the host exists.
  KeepFreedMemoryForNextDocuments();
  FailWritesPastFileSizeLimit();
  RemoveTemporaryFilesOnInterrupt();
  StartUnits();
  // The library lies beside this program, as it does beside the converter.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  PDFEngineLibraryName = o.Engine.empty() ? ExtractFilePath(self) + WPPDFLibraryName : o.Engine;

  int status = 0;
  if (o.Growth) {
    status = RunGrowth(o);
  } else {
    TConverter converter(o);
    for (const std::string& file : o.Files) converter.Listed(file);
    for (const std::string& file : o.Files) {
      const TResult r = converter.Convert(file, OutputName(file, o.OutDir));
      if (!r.Ok) status = 1;
      PrintResult(file, r);
    }
    if (o.ReportStartups) std::printf("unit_startups=%d\n", UnitStartupCount());
    std::printf("peak_rss_kb=%ld\n", PeakRssKb());
  }
  StopUnits();
  return status;
}

}  // namespace
}  // namespace kelvra::bench

int main(int argc, char** argv) {
  try {
    return kelvra::bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvra-bench: %s\n", e.what());
    return 1;
  }
}
