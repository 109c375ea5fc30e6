// The program body: the application, its title, the main window and the event loop.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStyle>

#include "app/app_texts.h"
#include "app/main_form.h"
#include "layout/unit_startup.h"
#include "platform/file_size_limit.h"
#include "platform/interrupt_cleanup.h"
#include "platform/process_memory.h"

int main(int argc, char* argv[]) {
  kelvra::KeepFreedMemoryForNextDocuments();
  kelvra::FailWritesPastFileSizeLimit();
  // Ended by a signal (SIGTERM, Ctrl-C, a closed terminal, a CPU-time limit, ...), the program
  // leaves no half-written PDF behind.
  kelvra::RemoveTemporaryFilesOnInterrupt();
  // The units start before the application object and any window exist.
  kelvra::StartUnits();
  int status = 0;
  {
    QApplication application(argc, argv);
    const std::string_view title = kelvra::app::kApplicationTitle;
    QApplication::setApplicationName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    QApplication::setWindowIcon(application.style()->standardIcon(QStyle::SP_FileIcon));
    kelvra::app::TMainWindowParts parts;
    parts.programPath = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    kelvra::app::TfrmMain frmMain(std::move(parts));
    frmMain.show();
    status = QApplication::exec();
  }
  // The window and its host are gone: the units release their engine-wide values.
  kelvra::StopUnits();
  return status;
}
