// Working storage for the tree walks. Every formula passes through several
// walks, and a file may hold hundreds of thousands of small formulas: the
// walks borrow vectors that keep their capacity from call to call instead
// of allocating anew each time.
#pragma once

#include <vector>

namespace quorvex {

/// Lends the cleared vector kept for `Tag`; a nested borrow of the same
/// kind (a walk that ends up calling itself) gets a vector of its own.
template <typename T, typename Tag> class Scratch {
public:
  Scratch() : vector_(busy_ ? own_ : shared_) {
    if (&vector_ == &shared_)
      busy_ = true;
    vector_.clear();
  }
  ~Scratch() {
    vector_.clear();
    if (&vector_ != &shared_)
      return;
    busy_ = false;
    // What a huge formula needed is given back, so that the buffers of
    // walks that ran earlier do not add up.
    if (vector_.capacity() > kKeep)
      std::vector<T>().swap(vector_);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  std::vector<T> &operator*() { return vector_; }
  std::vector<T> *operator->() { return &vector_; }

private:
  static constexpr std::size_t kKeep = 4096;
  static inline std::vector<T> shared_;
  static inline bool busy_ = false;
  std::vector<T> own_;
  std::vector<T> &vector_;
};

} // namespace quorvex
