// "Free memory" of the program: a budget that its own allocations (star
// records, events, table lines, windows' line copies) are counted against,
// with the safety reserve (LowMemSize, in paragraphs of 16 bytes) that the
// low-memory test compares the free part with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class HeapBudget {
 public:
  // Large enough that a real catalogue and a long period never meet it.
  static constexpr std::size_t kDefaultTotal = std::size_t{64} << 20;
  static constexpr int kNormalReserve = 1024;  // paragraphs
  static constexpr int kLoweredReserve = 256;  // paragraphs, after a low-memory abort

  explicit HeapBudget(std::size_t total = kDefaultTotal) : total_(total) {}

  void Allocate(std::size_t bytes) { used_ += bytes; }
  void Release(std::size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }

  std::size_t Used() const { return used_; }
  // Bytes not yet counted against the budget (0 when it is spent).
  std::size_t FreeBytes() const { return used_ >= total_ ? 0 : total_ - used_; }

  int LowMemSize() const { return low_mem_size_; }
  void SetLowMemSize(int paragraphs) { low_mem_size_ = paragraphs; }
  std::size_t ReserveBytes() const { return static_cast<std::size_t>(low_mem_size_) * 16; }
  // True when the free part has fallen below the safety reserve.
  bool LowMemory() const { return FreeBytes() < ReserveBytes(); }

 private:
  std::size_t total_;
  std::size_t used_ = 0;
  int low_mem_size_ = kNormalReserve;
};

// Holds `bytes` of a budget for as long as it lives.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  BudgetCharge(HeapBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {
    if (budget_) budget_->Allocate(bytes_);
  }
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;
  BudgetCharge(BudgetCharge&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.bytes_ = 0; }
  BudgetCharge& operator=(BudgetCharge&& other) noexcept {
    if (this != &other) {
      Reset();
      budget_ = other.budget_;
      bytes_ = other.bytes_;
      other.bytes_ = 0;
    }
    return *this;
  }
  ~BudgetCharge() { Reset(); }

  void Add(std::size_t bytes) {
    bytes_ += bytes;
    if (budget_) budget_->Allocate(bytes);
  }
  void Reset() {
    if (budget_ && bytes_) budget_->Release(bytes_);
    bytes_ = 0;
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  HeapBudget* budget_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace platform
