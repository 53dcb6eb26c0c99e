// The test executable defines pthread_create itself: it behaves as the C
// library's until a test asks it to refuse, as the system does at its
// thread limit. A refusal leaves kPoisonThread in the output first, since
// what the real call leaves there on failure is unspecified. pthread_join
// is defined too, and aborts on 0 or kPoisonThread, so that a caller that
// joins an identifier that names no thread shows.
#pragma once

#include <pthread.h>

namespace zelq_test {

// A plausible-looking identifier that names no thread.
extern const pthread_t kPoisonThread;

// 0 passes every call on; an error number makes every call fail with it.
void refuse_thread_creation_with(int error_number);

}  // namespace zelq_test
