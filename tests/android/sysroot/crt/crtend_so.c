/* The end of a library link adds nothing of its own here: like every
   object of the stand-in, it only marks the stack non-executable (the
   compiler's .note.GNU-stack). */
typedef int zelq_crtend_so_is_empty;
