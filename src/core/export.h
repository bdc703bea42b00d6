// Symbol visibility of the framework library (everything else is hidden).
#pragma once

#if defined(_WIN32)
#  if defined(CORVALEN_FRAMEWORK_BUILD)
#    define CORVALEN_API __declspec(dllexport)
#  else
#    define CORVALEN_API __declspec(dllimport)
#  endif
#else
#  define CORVALEN_API __attribute__((visibility("default")))
#endif
