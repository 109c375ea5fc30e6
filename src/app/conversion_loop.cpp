#include "app/conversion_loop.h"

#include "app/app_texts.h"
#include "pdfexport/run_outputs.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"

namespace kelvra::app {

std::string OutputFileName(const std::string& inputFile, const TOutputChoice& choice) {
  if (choice.Method == TOutputMethod::OutputToOneFolder)
    return IncludeTrailingPathDelimiter(choice.Folder) + ChangeFileExt(ExtractFileName(inputFile), ".PDF");
  return ChangeFileExt(inputFile, ".PDF");
}

void TConversionLoop::Run() {
  if (files_.Count() == 0) {
    ui_.ShowMessage(std::string(kNoFilesToConvert));
    return;
  }
  // Whatever ends the run, the dialogs do not outlive it.
  try {
    ui_.CreateDialogs(IncludeTrailingPathDelimiter(programFolder_));
    const TOutputChoice choice = ui_.RunOutputDialog();
    if (!choice.Ok) {
      ui_.StopAnimation();
      ui_.FreeDialogs();
      return;
    }
    // The output folder is never created: it must exist.
    if (choice.Method == TOutputMethod::OutputToOneFolder && !DirectoryExists(choice.Folder)) {
      ui_.FreeDialogs();
      ui_.ShowMessage(std::string(kInvalidOutputFolder));
      return;
    }
    ConvertAll(choice);
  } catch (...) {
    ui_.StopAnimation();
    ui_.FreeDialogs();
    throw;
  }
}

void TConversionLoop::ConvertAll(const TOutputChoice& choice) {
  host_.Clear();
  const int count = files_.Count();
  ui_.ShowProgress(count);
  TRunOutputs outputs;
  for (int i = 0; i < count; ++i) outputs.Listed(files_.Item(i));
  int kept = 0;  // files left listed at the front, not converted
  for (int i = 0; i < count && files_.Count() > kept; ++i) {
    ui_.ProcessMessages();
    ui_.StartAnimation();
    if (ui_.CancelRequested()) {
      ui_.StopAnimation();
      ui_.FreeDialogs();
      ui_.ShowMessage(std::string(kTerminatedByUser));
      return;
    }
    const std::string file = files_.Item(kept);
    ui_.SetProgress(i, file);
    const std::string pdfName = OutputFileName(file, choice);
    if (const std::string conflict = outputs.Conflict(file, pdfName); !conflict.empty()) {
      ui_.ShowMessage(file + std::string(kNotConverted) + conflict + ".");
      ++kept;
      continue;
    }
    ui_.SetOperation(std::string(kOperationLoading));
    LoadFile(file);
    ui_.SetOperation(std::string(kOperationBuilding));
    export_.Print(pdfName);
    // Something the PDF lacks is never silent.
    if (const std::string warning = host_.Warning(); !warning.empty()) ui_.ShowMessage(file + ": " + warning + ".");
    outputs.Written(file, pdfName);
    files_.Delete(kept);
    host_.Clear();
  }
  ui_.HideProgress();
  ui_.StopAnimation();
  ui_.FreeDialogs();
}

void TConversionLoop::LoadFile(const std::string& file) {
  try {
    host_.LoadFromFile(file);
  } catch (const EOSError& e) {
    // Out of memory or a read error is no fault of the document: exporting what is left would
    // pass an empty or partial PDF off as the file's content. The run ends as for an export failure.
    throw EOSError(e.ErrorCode, std::string(kCouldNotRead) + file + ": " + e.Message);
  } catch (...) {
    // The empty host is exported all the same, so the file still gets its (empty) PDF.
    ui_.ShowMessage(std::string(kCouldNotOpenFile) + file + std::string(kFileMayBeOpen));
  }
}

}  // namespace kelvra::app
