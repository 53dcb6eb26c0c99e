// The entry point a JNI library gives the Java VM, which here logs through
// the library and asks for JNI 1.6 (JNI_VERSION_1_6, without <jni.h>).
#include <zelq_platform.h>

__attribute__((visibility("default"))) int JNI_OnLoad(void *vm, void *reserved) {
  (void)vm;
  (void)reserved;
  zelq_platform_log(1, __FILE__, __LINE__, 1, "client_jni loaded");
  return 0x00010006;
}
