// Backends' reader threads (SANE's own thread layer among them) ask for asynchronous
// cancellation and are cancelled when a scan ends or stops. A thread cancelled that way inside
// the C library (the loader loading, the allocator allocating, the first unwinding loading its
// unwinder) dies holding that lock, and the helper then hangs in its next load, allocation or
// exit. This definition, exported from the helper so that the backends loaded into it call it
// in place of the C library's, keeps every thread's cancellation deferred: a reader blocked in a
// read, a write, a poll or a sleep is still cancelled at once.
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int *oldType) {
    using SetCancelType = int (*)(int, int *);
    static const auto library = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (type != PTHREAD_CANCEL_DEFERRED && type != PTHREAD_CANCEL_ASYNCHRONOUS)
        return library(type, oldType); // refused by the library as it is
    return library(PTHREAD_CANCEL_DEFERRED, oldType);
}
