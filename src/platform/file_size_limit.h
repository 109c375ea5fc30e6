#pragma once
// How the converter's process meets a limit on the size of the files it writes.

namespace kelvra {

// Makes a write past the process's file size limit (ulimit -f) fail with EFBIG instead of
// ending the process with SIGXFSZ: the export then reports "File too large" for that file,
// removes its temporary file and the batch goes on with the next. The program and the
// benchmark harness call this first thing.
void FailWritesPastFileSizeLimit();

}  // namespace kelvra
