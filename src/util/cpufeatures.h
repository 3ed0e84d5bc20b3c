#ifndef CPUFEATURES_H
#define CPUFEATURES_H

// Wider vector kernels are compiled for x86 with a target attribute and
// chosen at run time; every other processor runs the plain loops.
#if defined(__x86_64__) || defined(__i386__)
#define TARVIK_X86_AVX2 1
#endif

inline bool haveAvx2()
{
#ifdef TARVIK_X86_AVX2
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

#endif
