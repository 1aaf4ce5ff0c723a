#pragma once

// Lock annotations that clang checks with -Wthread-safety: which lock guards a member, which
// lock a function needs, and which lock comes before another. Other compilers ignore them.
#if defined(__clang__)
#define PELMORANT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PELMORANT_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) PELMORANT_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY PELMORANT_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) PELMORANT_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) PELMORANT_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) PELMORANT_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) PELMORANT_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) PELMORANT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) PELMORANT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) PELMORANT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) PELMORANT_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RELEASE(...) PELMORANT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) PELMORANT_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS PELMORANT_THREAD_ANNOTATION(no_thread_safety_analysis)
