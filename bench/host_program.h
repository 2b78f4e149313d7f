#pragma once
// The stand-in host qvagentd when the build has made it, else null.

namespace bench {

#ifdef QVAGENT_HOST_PROGRAM
inline const char* const host_program = QVAGENT_HOST_PROGRAM;
#else
inline const char* const host_program = nullptr;
#endif

/// The scratch device's user "alice" and the password whose hash it stores.
inline const char auth_info[] = "alice:password";

}  // namespace bench
