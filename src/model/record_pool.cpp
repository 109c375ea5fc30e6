/*
 * Hands out fixed-size slots for paragraph and line records from 64 KiB blocks aligned to their
 * own size. Each block starts with a header whose bitmap marks free slots; withRoom_ keeps the
 * blocks that have a free slot, ordered by address, and Allocate takes the lowest free slot of the
 * lowest such block. Free finds a record's block by masking its address, so only pointers from
 * Allocate may be given back. One mutex guards each pool, and blocks that become wholly free are
 * kept up to 32 MiB.
 */
#include "model/record_pool.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "model/records.h"

namespace kelvra {

namespace {

// Empty blocks kept for the next document, per pool; past this they go back to the heap.
constexpr size_t kKeptEmptyBytes = size_t{32} * 1024 * 1024;
// With records of at least 16 bytes a block holds at most 4096 slots, so 64 bitmap words suffice.
constexpr size_t kMaxSlots = TRecordPool::BlockSize / 16;
constexpr size_t kWords = kMaxSlots / 64;

}  // namespace

struct TRecordPool::TBlock {
  size_t FreeCount = 0;
  size_t LowWord = 0;             // no free slot lies in a word below this one
  uint64_t FreeBits[kWords] = {};  // bit set = slot free
};

TRecordPool::TRecordPool(size_t recordSize, size_t alignment)
    : recordSize_(std::max(recordSize, size_t{16})) {
  alignment = std::max(alignment, alignof(std::max_align_t));
  // Slot 0 begins at the first aligned offset after the header; since a record's size is a
  // multiple of its alignment, every slot stays aligned.
  firstSlot_ = (sizeof(TBlock) + alignment - 1) / alignment * alignment;
  slotsPerBlock_ = std::min(kMaxSlots, (BlockSize - firstSlot_) / recordSize_);
}

TRecordPool::~TRecordPool() {
  for (TBlock* block : withRoom_) {
    block->~TBlock();
    std::free(block);
  }
}

void* TRecordPool::SlotAt(TBlock* block, size_t slot) const {
  return reinterpret_cast<std::byte*>(block) + firstSlot_ + slot * recordSize_;
}

TRecordPool::TBlock* TRecordPool::NewBlock() {
  void* memory = std::aligned_alloc(BlockSize, BlockSize);
  if (!memory) throw std::bad_alloc();
  auto* block = new (memory) TBlock;
  block->FreeCount = slotsPerBlock_;
  for (size_t slot = 0; slot < slotsPerBlock_; ++slot) block->FreeBits[slot / 64] |= uint64_t{1} << (slot % 64);
  try {
    withRoom_.insert(block);
  } catch (...) {
    std::free(memory);
    throw;
  }
  // A new block is wholly free, so it counts as empty until Allocate takes from it.
  ++emptyBlocks_;
  return block;
}

void* TRecordPool::Allocate() {
  const std::lock_guard lock(mutex_);
  TBlock* block = withRoom_.empty() ? NewBlock() : *withRoom_.begin();
  if (block->FreeCount == slotsPerBlock_) --emptyBlocks_;
  size_t word = block->LowWord;
  while (block->FreeBits[word] == 0) ++word;
  const auto bit = static_cast<size_t>(std::countr_zero(block->FreeBits[word]));
  // x & (x - 1) clears the lowest set bit, the slot just chosen.
  block->FreeBits[word] &= block->FreeBits[word] - 1;
  block->LowWord = word;
  // A full block leaves the set; Free puts it back when one of its slots returns.
  if (--block->FreeCount == 0) withRoom_.erase(withRoom_.begin());
  return SlotAt(block, word * 64 + bit);
}

void TRecordPool::Free(void* record) noexcept {
  if (!record) return;
  auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{BlockSize} - 1));
  const size_t slot =
      static_cast<size_t>(static_cast<std::byte*>(record) - reinterpret_cast<std::byte*>(block) - firstSlot_) / recordSize_;
  const std::lock_guard lock(mutex_);
  // A block with no free slot was out of withRoom_ and must rejoin it.
  if (block->FreeCount == 0) {
    try {
      withRoom_.insert(block);
    } catch (...) {
      return;  // no memory to note the room: the slot stays unused rather than fail here
    }
  }
  block->FreeBits[slot / 64] |= uint64_t{1} << (slot % 64);
  block->LowWord = std::min(block->LowWord, slot / 64);
  if (++block->FreeCount < slotsPerBlock_) return;
  // Up to 512 empty blocks (32 MiB / 64 KiB) stay; the one past that goes back to the heap.
  if (++emptyBlocks_ * BlockSize <= kKeptEmptyBytes) return;
  withRoom_.erase(block);
  --emptyBlocks_;
  block->~TBlock();
  std::free(block);
}

// The pools live as long as the process: records may still be freed while static objects are
// destroyed at exit.
TRecordPool& ParagraphRecordPool() {
  static TRecordPool& pool = *new TRecordPool(sizeof(TParagraph), alignof(TParagraph));
  return pool;
}

TRecordPool& LineRecordPool() {
  static TRecordPool& pool = *new TRecordPool(sizeof(TLine), alignof(TLine));
  return pool;
}

void* TLine::operator new(size_t size) { return UseRecordPools ? LineRecordPool().Allocate() : ::operator new(size); }

void TLine::operator delete(void* record) noexcept {
  if (UseRecordPools) LineRecordPool().Free(record);
  else ::operator delete(record);
}

void* TParagraph::operator new(size_t size) {
  return UseRecordPools ? ParagraphRecordPool().Allocate() : ::operator new(size);
}

void TParagraph::operator delete(void* record) noexcept {
  if (UseRecordPools) ParagraphRecordPool().Free(record);
  else ::operator delete(record);
}

}  // namespace kelvra
