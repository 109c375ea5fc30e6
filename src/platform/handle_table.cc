#include "platform/handle_table.h"

#include <unordered_map>

namespace kelvra {

namespace {

struct Entry {
  THandleKind kind;
  std::shared_ptr<const void> object;
};

struct Table {
  std::unordered_map<int32_t, Entry> entries;
  int32_t last = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

int32_t THandleTable::Add(THandleKind kind, std::shared_ptr<const void> object) {
  Table& t = TheTable();
  // Handles count up and wrap past the positive range; 0 and handles still in use are skipped,
  // so a handle is not reused while its object is registered.
  do {
    t.last = t.last == INT32_MAX ? 1 : t.last + 1;
  } while (t.entries.contains(t.last));
  t.entries.emplace(t.last, Entry{kind, std::move(object)});
  return t.last;
}

std::shared_ptr<const void> THandleTable::FindObject(int32_t handle, THandleKind kind) {
  const auto& entries = TheTable().entries;
  auto it = entries.find(handle);
  if (it == entries.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

void THandleTable::Remove(int32_t handle) { TheTable().entries.erase(handle); }

size_t THandleTable::Count() { return TheTable().entries.size(); }

}  // namespace kelvra
