/* The real functions of C99's <math.h>, each in its double, float and long
   double forms: libc++'s <math.h> defines its overloads over every one of
   them, and <atomic> reaches it (through <chrono> and <compare>). */
#ifndef ZELQ_MODEL_MATH_H
#define ZELQ_MODEL_MATH_H

#include <sys/cdefs.h>

/* One argument, one result of the same type. */
#define __ZELQ_MATH_UNARY(name) \
  double name(double);          \
  float name##f(float);         \
  long double name##l(long double);
/* Two arguments of the type. */
#define __ZELQ_MATH_BINARY(name) \
  double name(double, double);   \
  float name##f(float, float);   \
  long double name##l(long double, long double);
/* The type and another, which the name's other forms share. */
/* A result of another type. */
#define __ZELQ_MATH_TO(result, name) \
  result name(double);               \
  result name##f(float);             \
  result name##l(long double);

/* The classification macros, which libc++'s <math.h> turns into templates. */
#define FP_INFINITE 0x01
#define FP_NAN 0x02
#define FP_NORMAL 0x04
#define FP_SUBNORMAL 0x08
#define FP_ZERO 0x10
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
#define isgreater(x, y) __builtin_isgreater((x), (y))
#define isgreaterequal(x, y) __builtin_isgreaterequal((x), (y))
#define isless(x, y) __builtin_isless((x), (y))
#define islessequal(x, y) __builtin_islessequal((x), (y))
#define islessgreater(x, y) __builtin_islessgreater((x), (y))
#define isunordered(x, y) __builtin_isunordered((x), (y))
#define HUGE_VAL __builtin_huge_val()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")

__BEGIN_DECLS
__ZELQ_MATH_UNARY(acos)
__ZELQ_MATH_UNARY(acosh)
__ZELQ_MATH_UNARY(asin)
__ZELQ_MATH_UNARY(asinh)
__ZELQ_MATH_UNARY(atan)
__ZELQ_MATH_UNARY(atanh)
__ZELQ_MATH_UNARY(cbrt)
__ZELQ_MATH_UNARY(ceil)
__ZELQ_MATH_UNARY(cos)
__ZELQ_MATH_UNARY(cosh)
__ZELQ_MATH_UNARY(erf)
__ZELQ_MATH_UNARY(erfc)
__ZELQ_MATH_UNARY(exp)
__ZELQ_MATH_UNARY(exp2)
__ZELQ_MATH_UNARY(expm1)
__ZELQ_MATH_UNARY(fabs)
__ZELQ_MATH_UNARY(floor)
__ZELQ_MATH_UNARY(lgamma)
__ZELQ_MATH_UNARY(log)
__ZELQ_MATH_UNARY(log10)
__ZELQ_MATH_UNARY(log1p)
__ZELQ_MATH_UNARY(log2)
__ZELQ_MATH_UNARY(logb)
__ZELQ_MATH_UNARY(nearbyint)
__ZELQ_MATH_UNARY(rint)
__ZELQ_MATH_UNARY(round)
__ZELQ_MATH_UNARY(sin)
__ZELQ_MATH_UNARY(sinh)
__ZELQ_MATH_UNARY(sqrt)
__ZELQ_MATH_UNARY(tan)
__ZELQ_MATH_UNARY(tanh)
__ZELQ_MATH_UNARY(tgamma)
__ZELQ_MATH_UNARY(trunc)
__ZELQ_MATH_BINARY(atan2)
__ZELQ_MATH_BINARY(copysign)
__ZELQ_MATH_BINARY(fdim)
__ZELQ_MATH_BINARY(fmax)
__ZELQ_MATH_BINARY(fmin)
__ZELQ_MATH_BINARY(fmod)
__ZELQ_MATH_BINARY(hypot)
__ZELQ_MATH_BINARY(nextafter)
__ZELQ_MATH_BINARY(pow)
__ZELQ_MATH_BINARY(remainder)
__ZELQ_MATH_TO(int, ilogb)
__ZELQ_MATH_TO(long, lrint)
__ZELQ_MATH_TO(long, lround)
__ZELQ_MATH_TO(long long, llrint)
__ZELQ_MATH_TO(long long, llround)
double fma(double, double, double);
float fmaf(float, float, float);
long double fmal(long double, long double, long double);
double frexp(double, int *);
float frexpf(float, int *);
long double frexpl(long double, int *);
double modf(double, double *);
float modff(float, float *);
long double modfl(long double, long double *);
double remquo(double, double, int *);
float remquof(float, float, int *);
long double remquol(long double, long double, int *);
double ldexp(double, int);
float ldexpf(float, int);
long double ldexpl(long double, int);
double scalbn(double, int);
float scalbnf(float, int);
long double scalbnl(long double, int);
double scalbln(double, long);
float scalblnf(float, long);
long double scalblnl(long double, long);
double nexttoward(double, long double);
float nexttowardf(float, long double);
long double nexttowardl(long double, long double);
__END_DECLS

#endif
