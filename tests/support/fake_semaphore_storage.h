// The test executable defines malloc, free and sem_init itself (over
// glibc's __libc_malloc and __libc_free): a test can make allocations or
// semaphore initialisation fail, and count what was allocated and not
// freed while it watched. Not for sanitizer builds or valgrind, which bring
// their own allocators.
#pragma once

namespace zelq_test {

// While on, every malloc returns NULL with ENOMEM.
void refuse_allocations(bool refuse);
// While on, every sem_init fails with EINVAL, as for a count above the
// maximum.
void refuse_semaphore_initialisation(bool refuse);

// Counts the blocks that malloc hands out from now on and that are not
// freed again; watched_blocks_still_allocated() reads the count.
void start_watching_allocations();
int watched_blocks_still_allocated();
// How many times sem_init was called since the last start_watching_allocations(),
// and the `pshared` argument of the last call (-1 before any).
int semaphore_initialisations();
int last_semaphore_sharing();

}  // namespace zelq_test
