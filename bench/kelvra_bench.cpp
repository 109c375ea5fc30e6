// kelvra-bench: converts the files it is given the way the converter does (the document host,
// the document export and the PDF engine library, with the converter's default options unless a
// flag sets one) and reports, per file, the wall time, the pages and the size of the PDF, then
// the process's peak memory. It is how the project measures its speed and memory.
//
//   kelvra-bench [--out DIR] [--compress none|runlength|deflate|fastdeflate]
//                [--encode none|ascii85|hex]
//                [--fonts truetype|embed|symbols|base14|subset-charsets|subset-used]
//                [--encrypt] [--user PW] [--owner PW] [--allow print,copy,edit,forms]
//                [--outlines] [--thumbnails] [--report-startups] FILE...
//   kelvra-bench --growth [--out DIR] [other flags]
//
// Output: FILE<TAB>milliseconds<TAB>pages<TAB>bytes (or FILE<TAB>error<TAB>message) per file,
// then peak_rss_kb=N. Exit status 1 when any file failed, 2 for a bad command line.
// --report-startups also prints unit_startups=N (how often the units' start-up ran) before it.
// --growth converts generated plain-text documents of 1, 10, 100 and 1000 pages instead and
// reports how time and memory grow with them.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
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

#include "layout/rich_text_host.h"
#include "layout/unit_startup.h"
#include "model/reference_printer.h"
#include "pdfexport/engine_library.h"
#include "pdfexport/pdf_export.h"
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
  bool ReportStartups = false;
  std::vector<std::string> Files;
};

void Usage() {
  std::fputs(
      "usage: kelvra-bench [--out DIR] [--compress none|runlength|deflate|fastdeflate] "
      "[--encode none|ascii85|hex] [--fonts truetype|embed|symbols|base14|subset-charsets|subset-used] "
      "[--encrypt] [--user PW] [--owner PW] [--allow print,copy,edit,forms] [--outlines] [--thumbnails] "
      "[--report-startups] FILE...\n       kelvra-bench --growth [--out DIR] [flags]\n",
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
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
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
    } else if (arg == "--report-startups") {
      o.ReportStartups = true;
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
  double Milliseconds = 0;
  int32_t Pages = 0;
  uintmax_t Bytes = 0;
};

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

  TResult Convert(const std::string& input, const std::string& output) {
    TResult r;
    const auto start = std::chrono::steady_clock::now();
    try {
      rich_.Clear();
      rich_.LoadFromFile(input);
      export_.Filename = output;
      export_.Print();
      r.Pages = std::max<int32_t>(1, rich_.GetEngine()->GetPageCount());
      r.Ok = true;
    } catch (const std::exception& e) {
      r.Message = e.what();
    }
    r.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    if (r.Ok) r.Bytes = std::filesystem::file_size(output, ec);
    rich_.Clear();
    return r;
  }

 private:
  TWPStyleCollection styles_;
  TWPRichText rich_;
  TWPPDFExport export_;
};

// A plain-text document of about pages Letter pages of prose lines.
std::string GeneratedText(int pages) {
  static constexpr std::string_view kWords[] = {"converter", "page",   "line",  "paragraph", "the",   "of",
                                                "document",  "fox",    "quick", "brown",     "jumps", "over",
                                                "lazy",      "dog",    "text",  "measured",  "font",  "and"};
  // About 40 lines of 80 characters a page at the converter's page and font.
  std::string text;
  unsigned seed = 12345;
  const int lines = pages * 48;
  for (int l = 0; l < lines; ++l) {
    std::string line;
    while (line.size() < 72) {
      seed = seed * 1103515245u + 12345u;
      line += kWords[(seed >> 16) % std::size(kWords)];
      line += ' ';
    }
    text += line + "\r\n";
  }
  return text;
}

void PrintResult(const std::string& file, const TResult& r) {
  if (r.Ok)
    std::printf("%s\t%.0f\t%d\t%ju\n", file.c_str(), r.Milliseconds, r.Pages, r.Bytes);
  else
    std::printf("%s\terror\t%s\n", file.c_str(), r.Message.c_str());
  std::fflush(stdout);
}

int RunGrowth(const TOptions& o) {
  const std::filesystem::path folder =
      o.OutDir ? std::filesystem::path(*o.OutDir)
               : std::filesystem::temp_directory_path() / ("kelvra-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  TConverter converter(o);
  bool failed = false;
  std::vector<std::pair<int, TResult>> results;
  for (int pages : {1, 10, 100, 1000}) {
    const std::string input = (folder / ("growth-" + std::to_string(pages) + ".txt")).string();
    {
      FILE* f = std::fopen(input.c_str(), "wb");
      if (!f) {
        std::printf("%s\terror\tcannot write the generated document\n", input.c_str());
        return 1;
      }
      const std::string text = GeneratedText(pages);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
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
  if (!o.OutDir) std::filesystem::remove_all(folder);
  std::printf("peak_rss_kb=%ld\n", PeakRssKb());
  return failed ? 1 : 0;
}

int Run(int argc, char** argv) {
  TOptions o;
  if (!ParseArguments(argc, argv, o)) return 2;
  // As in the converter: the units start once, before the host exists.
  StartUnits();
  // The library lies beside this program, as it does beside the converter.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  PDFEngineLibraryName = ExtractFilePath(self) + WPPDFLibraryName;

  int status = 0;
  if (o.Growth) {
    status = RunGrowth(o);
  } else {
    TConverter converter(o);
    for (const std::string& file : o.Files) {
      const TResult r = converter.Convert(file, OutputName(file, o.OutDir));
      if (!r.Ok) status = 1;
      PrintResult(file, r);
    }
    if (o.ReportStartups) std::printf("unit_startups=%d\n", UnitStartupCount());
    std::printf("peak_rss_kb=%ld\n", PeakRssKb());
  }
  ReleaseReferencePrinter();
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
