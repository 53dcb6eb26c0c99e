/* The note that tells Android's loader and debuggers which API level the
   file was built for: a note of type 1 named "Android" whose descriptor is
   the level as a 32-bit word (the NDK's own adds its version and build
   number after it). Compiled with -DZELQ_API_LEVEL=N. */
struct android_ident {
  int name_size;
  int descriptor_size;
  int type;
  char name[8];
  int api_level;
};

__attribute__((section(".note.android.ident"), aligned(4),
               used)) static const struct android_ident zelq_android_ident = {8, 4, 1, "Android",
                                                                              ZELQ_API_LEVEL};
