/* What the start of every program link gives it: _start, which hands the
   initial stack (argc, argv, envp, auxv) to the C library's __libc_init
   with main and the program's preinit, init and fini arrays, which the
   linker bounds; __libc_init never returns. Also __dso_handle and
   atexit(), as a library's start gives them. The stage links programs,
   never runs them. */
extern int main(int argc, char **argv, char **envp);
extern int __cxa_atexit(void (*function)(void *), void *argument, void *dso);
extern void __libc_init(void *raw_arguments, void (*on_exit)(void),
                        int (*main_function)(int, char **, char **), const void *structors)
    __attribute__((noreturn));

typedef void (*zelq_function)(void);
extern zelq_function __preinit_array_start[] __attribute__((weak, visibility("hidden")));
extern zelq_function __init_array_start[] __attribute__((weak, visibility("hidden")));
extern zelq_function __fini_array_start[] __attribute__((weak, visibility("hidden")));

__attribute__((visibility("hidden"))) void *__dso_handle = &__dso_handle;

__attribute__((visibility("hidden"))) int atexit(void (*function)(void)) {
  return __cxa_atexit((void (*)(void *))(void *)function, 0, &__dso_handle);
}

__attribute__((used, noreturn)) static void zelq_start_main(void *raw_arguments) {
  static const struct {
    zelq_function *preinit_array;
    zelq_function *init_array;
    zelq_function *fini_array;
  } structors = {__preinit_array_start, __init_array_start, __fini_array_start};
  __libc_init(raw_arguments, 0, main, &structors);
}

/* _start: the stack pointer, as the kernel left it, is the first argument. */
#if defined(__aarch64__)
__asm__(
    ".text\n.globl _start\n.type _start,%function\n_start:\n"
    "  mov x0, sp\n  b zelq_start_main\n");
#elif defined(__arm__)
__asm__(
    ".text\n.globl _start\n.type _start,%function\n_start:\n"
    "  mov r0, sp\n  b zelq_start_main\n");
#elif defined(__x86_64__)
__asm__(
    ".text\n.globl _start\n.type _start,@function\n_start:\n"
    "  mov %rsp, %rdi\n  and $-16, %rsp\n  call zelq_start_main\n");
#elif defined(__i386__)
__asm__(
    ".text\n.globl _start\n.type _start,@function\n_start:\n"
    "  mov %esp, %eax\n  and $-16, %esp\n  sub $12, %esp\n  push %eax\n"
    "  call zelq_start_main\n");
#else
#error "an ABI the stand-in does not know"
#endif
