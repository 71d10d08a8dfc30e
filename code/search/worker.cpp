// The search worker thread: polls for requests and runs one job per request.
#include "platform/os.h"
#include "search/search.h"
#include "search/stores.h"
#include "search/walk.h"

static const u32 POLL_MS = 100;

void search_worker(OsThread *thread) {
    (void)thread;
    for (;;) {
        while (search_requested.load(std::memory_order_acquire) == 0) os_sleep_ms(POLL_MS);
        SearchJob taken;
        if (search_take_request(&taken)) {
            // Emptied stores and the end of a job (the searching frame goes
            // away) change the window even when no row was appended.
            needs_redraw.store(1, std::memory_order_release);
            run_search_job(taken);
            needs_redraw.store(1, std::memory_order_release);
        }
        os_sleep_ms(POLL_MS);
    }
}
