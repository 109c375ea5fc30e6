#pragma once
// Storage for the text's paragraph and line records. Every pass of layout, pagination and
// export walks these records in document order; from the general heap they lie between the
// text and attribute buffers of their lines, a page or more apart, so that on a long document
// each step of a walk misses the processor's caches and address translation. Here each kind of
// record has blocks of its own and the lowest free place is handed out first, so that records
// read in document order lie next to each other whatever documents came before.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

namespace kelvra {

class TRecordPool {
 public:
  TRecordPool(size_t recordSize, size_t alignment);
  // Every record must have been freed by then.
  ~TRecordPool();
  TRecordPool(const TRecordPool&) = delete;
  TRecordPool& operator=(const TRecordPool&) = delete;

  // Room for one record; throws std::bad_alloc when none can be had.
  void* Allocate();
  // Gives back room that Allocate handed out.
  void Free(void* record) noexcept;

  // Blocks this large and aligned to their size, so that a record finds its block by its address.
  static constexpr size_t BlockSize = size_t{64} * 1024;

 private:
  struct TBlock;
  TBlock* NewBlock();
  void* SlotAt(TBlock* block, size_t slot) const;

  const size_t recordSize_;
  size_t firstSlot_ = 0;  // offset of slot 0 within a block
  size_t slotsPerBlock_ = 0;
  // Blocks that have free slots, lowest address first.
  std::set<TBlock*> withRoom_;
  size_t emptyBlocks_ = 0;  // blocks with every slot free, kept for the next document
  std::mutex mutex_;
};

// The pools the paragraph and line records come from (their operator new and delete).
TRecordPool& ParagraphRecordPool();
TRecordPool& LineRecordPool();

// Whether records come from the pools at all: under AddressSanitizer each record is a heap block
// of its own, so that a record used after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseRecordPools = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UseRecordPools = false;
#else
constexpr bool UseRecordPools = true;
#endif
#else
constexpr bool UseRecordPools = true;
#endif

}  // namespace kelvra
