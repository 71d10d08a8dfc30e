// Sleeping until a condition holds, woken by whoever makes it hold: a
// futex-like word that counts notifications, and a count of sleepers so
// that a notification with nobody asleep costs no system call; and a short
// lock that sleeps on such a word.
#pragma once

#include <atomic>

#include "platform/os.h"

struct Signal {
    std::atomic<u32> epoch{0};
    std::atomic<u32> sleepers{0};
};

// After making a condition true.
inline void signal_notify(Signal *signal) {
    signal->epoch.fetch_add(1, std::memory_order_seq_cst);
    if (signal->sleepers.load(std::memory_order_seq_cst)) os_wake_word(&signal->epoch);
}

// After making a condition true that one sleeper is enough to act on.
inline void signal_notify_one(Signal *signal) {
    signal->epoch.fetch_add(1, std::memory_order_seq_cst);
    if (signal->sleepers.load(std::memory_order_seq_cst)) os_wake_one_word(&signal->epoch);
}

// Returns once ready() is true. It looks again for a few microseconds before
// it sleeps: waits that short are common between the walk and the scanning
// threads, and a sleep costs a system call on both sides. A notification
// between the last look and the sleep changes the epoch, so the sleep ends
// at once.
static const u32 SIGNAL_SPINS = 200;

inline void signal_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <typename Ready> inline void signal_wait(Signal *signal, Ready ready) {
    for (u32 spin = 0; spin < SIGNAL_SPINS; spin++) {
        if (ready()) return;
        signal_pause();
    }
    while (!ready()) {
        u32 epoch = signal->epoch.load(std::memory_order_seq_cst);
        signal->sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!ready()) os_wait_word(&signal->epoch, epoch, OS_WAIT_FOREVER);
        signal->sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// A lock held only for a few loads and stores: it is looked at again for a
// while before its taker sleeps.
struct ShortLock {
    std::atomic<u32> state{0}; // 0 free, 1 held, 2 held with sleepers
};

inline void short_lock(ShortLock *lock) {
    u32 expected = 0;
    for (u32 spin = 0; spin < SIGNAL_SPINS; spin++, expected = 0) {
        if (lock->state.load(std::memory_order_relaxed) == 0 &&
            lock->state.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            return;
        }
        signal_pause();
    }
    expected = lock->state.load(std::memory_order_relaxed);
    if (expected != 2) expected = lock->state.exchange(2, std::memory_order_acquire);
    while (expected != 0) {
        os_wait_word(&lock->state, 2, OS_WAIT_FOREVER);
        expected = lock->state.exchange(2, std::memory_order_acquire);
    }
}

inline void short_unlock(ShortLock *lock) {
    if (lock->state.exchange(0, std::memory_order_release) == 2) os_wake_word(&lock->state);
}
