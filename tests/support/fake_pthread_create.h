// The test executable defines pthread_create itself: it behaves as the C
// library's until a test asks it to refuse, as the system does at its
// thread limit.
#pragma once

namespace zelq_test {

// 0 passes every call on; an error number makes every call fail with it.
void refuse_thread_creation_with(int error_number);

}  // namespace zelq_test
