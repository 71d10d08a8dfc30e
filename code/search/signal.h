// Sleeping until a condition holds, woken by whoever makes it hold: a
// futex-like word that counts notifications, and a count of sleepers so
// that a notification with nobody asleep costs no system call.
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
