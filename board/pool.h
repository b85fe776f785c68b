// Record pools: records of one type that are reused and never given back to the heap, each thread
// with its own free list and a shared reserve between the threads.  The Board pool and the move
// pool are two of them.
#pragma once
#include <mutex>
#include <new>

[[noreturn]] void out_of_memory();  // board/board.h: ends the program with a one-line message

// A pool of records of type T; a free record is chained to the next through its member `Link`.
// Each thread keeps its free records in a list of its own: the thread_local head that `List`
// returns, which the record's module owns so that its hot path reads the head directly.  Records
// a thread hands in, when it ends or on request, wait in a shared reserve, from which a thread
// whose list ran dry takes up to `Batch` at a time; only then, or when the reserve is empty too,
// is the lock taken or the heap asked.
template <typename T, T* T::*Link, T*& (*List)(), int Batch>
class Pool {
 public:
  // A record from this thread's list, its fields as last used.
  static T* take() {
    T*& list = List();
    if (T* record = list) {
      list = record->*Link;
      return record;
    }
    return refill();
  }

  // Puts the record at the front of this thread's list.
  static void give(T* record) {
    T*& list = List();
    record->*Link = list;
    list = record;
  }

  // Hands this thread's whole list to the shared reserve.
  static void hand_in() {
    T*& list = List();
    if (list == nullptr) return;
    T* last = list;
    while (last->*Link != nullptr) last = last->*Link;
    const std::lock_guard<std::mutex> hold(reserve_mutex);
    last->*Link = reserve;
    reserve = list;
    list = nullptr;
  }

 private:
  // The list is empty: up to a batch from the reserve, otherwise one record from the heap.  The
  // first time in a thread this also arranges the list's return when the thread ends.  Kept out
  // of line, so that take() stays a few instructions wherever it is inlined.
  [[gnu::noinline]] static T* refill() {
    static_cast<void>(&keeper);
    {
      const std::lock_guard<std::mutex> hold(reserve_mutex);
      if (reserve != nullptr) {
        T* batch = reserve;
        T* last = batch;
        for (int taken = 1; taken < Batch && last->*Link != nullptr; ++taken) last = last->*Link;
        reserve = last->*Link;
        last->*Link = nullptr;
        List() = batch->*Link;
        return batch;
      }
    }
    T* record = new (std::nothrow) T;
    if (record == nullptr) out_of_memory();
    return record;
  }

  // A thread's list goes to the reserve when the thread ends, so that nothing is lost with it.
  struct Keeper {
    ~Keeper() { hand_in(); }
  };

  static inline std::mutex reserve_mutex;  // guards `reserve`
  static inline T* reserve = nullptr;      // records handed in by threads, chained through Link
  static inline thread_local Keeper keeper;
};
