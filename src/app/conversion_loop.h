#pragma once
// The conversion run behind "Generate Files": every listed file is loaded into the document host
// and exported into one PDF file, in list order, with the output-method dialog, the progress window
// and cancel. It knows nothing of the window system: the window, its dialogs, the host and the
// export reach it through the small interfaces below, which tests replace.
#include <string>

namespace kelvra::app {

enum class TOutputMethod { SameAsInputFile, OutputToOneFolder };

struct TOutputChoice {
  bool Ok = false;  // the dialog was left with "Generate"
  TOutputMethod Method = TOutputMethod::SameAsInputFile;
  std::string Folder;
};

// The list of input files, worked on from its first item; files the run must not convert stay
// at the front.
class ConversionFileList {
 public:
  virtual ~ConversionFileList() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  virtual void Delete(int index) = 0;
};

// The output-method dialog, the progress window and the message box.
class ConversionUi {
 public:
  virtual ~ConversionUi() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // Makes the output dialog, its folder field set to folder, and the (hidden) progress window.
  virtual void CreateDialogs(const std::string& folder) = 0;
  // Shows the output dialog modally.
  virtual TOutputChoice RunOutputDialog() = 0;
  virtual void ShowProgress(int maximum) = 0;
  // Handles pending window events: the one point per file at which Cancel can be pressed.
  virtual void ProcessMessages() = 0;
  virtual bool CancelRequested() const = 0;
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;
  // Progress position and the "Working On:" file.
  virtual void SetProgress(int position, const std::string& fileName) = 0;
  // The "Operation:" text; the progress window is repainted.
  virtual void SetOperation(const std::string& operation) = 0;
  virtual void HideProgress() = 0;
  // Hides and frees both dialogs; harmless when they are gone already.
  virtual void FreeDialogs() = 0;
};

// The document host as the run uses it.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  virtual void Clear() = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  // What the user must know of the document loaded last (what its reader could not read as it
  // stands, pictures left out); empty for nothing.
  virtual std::string Warning() const { return {}; }
};

// The export component as the run uses it: prints the host's document into the named PDF file.
class ConversionExport {
 public:
  virtual ~ConversionExport() = default;
  virtual void Print(const std::string& pdfFileName) = 0;
};

// The PDF name of one input file: beside it, or in the output folder, with the extension ".PDF".
std::string OutputFileName(const std::string& inputFile, const TOutputChoice& choice);

class TConversionLoop {
 public:
  TConversionLoop(ConversionFileList& files, ConversionUi& ui, ConversionHost& host, ConversionExport& exporter,
                  std::string programFolder)
      : files_(files), ui_(ui), host_(host), export_(exporter), programFolder_(std::move(programFolder)) {}

  // One run. A failure of the export or of clearing the host, and a failure of the system while
  // a file is read (out of memory, a read error), end the run at once: the dialogs are closed
  // and the exception goes on to the caller, who shows it. The file being converted and all
  // later ones stay listed. A file whose PDF would replace the file itself, another listed file,
  // or a PDF written earlier in the run, is not converted: a message says why and it stays listed.
  void Run();

 private:
  void ConvertAll(const TOutputChoice& choice);
  void LoadFile(const std::string& file);

  ConversionFileList& files_;
  ConversionUi& ui_;
  ConversionHost& host_;
  ConversionExport& export_;
  std::string programFolder_;
};

}  // namespace kelvra::app
