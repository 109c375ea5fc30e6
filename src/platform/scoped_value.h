#pragma once

namespace kelvra {

// Sets a value for the rest of a scope and puts the old one back on every path out of it,
// exceptions included.
template <class T>
class TRestore {
 public:
  TRestore(T& ref, T value) : ref_(ref), saved_(ref) { ref_ = value; }
  ~TRestore() { ref_ = saved_; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;
  // The value the scope found.
  const T& Saved() const { return saved_; }

 private:
  T& ref_;
  T saved_;
};

}  // namespace kelvra
