#pragma once
// How the converter's process hands memory back to the system.

namespace kelvra {

// Keeps the memory a document freed for the documents after it. By default the C library hands
// freed memory back to the system as soon as more than a little is free at the top of the heap,
// so in a batch every document larger than the ones before it pays again for pages the system
// hands out afresh, which on a virtual machine can take as long as laying out the text on them.
// Freed memory up to 256 MiB now stays with the process, and blocks up to 32 MiB come from the
// heap, where they can be used again, rather than from mappings of their own. The program and
// the benchmark harness call this first thing.
void KeepFreedMemoryForNextDocuments();

}  // namespace kelvra
