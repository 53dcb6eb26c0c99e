/* What the start of every library link gives it: its own __dso_handle,
   which names the library to __cxa_atexit and __cxa_finalize; a fini_array
   entry that runs the destructors registered against it when the library
   is unloaded; and an atexit() of the library's own, so that a function it
   registers is run at its unloading, not after its code is gone. */
extern int __cxa_atexit(void (*function)(void *), void *argument, void *dso);
extern void __cxa_finalize(void *dso);

__attribute__((visibility("hidden"))) void *__dso_handle = &__dso_handle;

static void zelq_unloading(void) { __cxa_finalize(&__dso_handle); }

__attribute__((section(".fini_array"),
               used)) static void (*const zelq_fini_entry)(void) = zelq_unloading;

__attribute__((visibility("hidden"))) int atexit(void (*function)(void)) {
  return __cxa_atexit((void (*)(void *))(void *)function, 0, &__dso_handle);
}
